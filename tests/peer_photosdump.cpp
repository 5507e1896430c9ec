// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the benchmark's twelve photographs and the program's recovery of
// them into a folder, for the comparison with the numpy peer:
//   velinora_peer_photosdump FOLDER
#include "photos_scene.h"

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    return photoscene::dump(QString::fromLocal8Bit(argv[1]));
}

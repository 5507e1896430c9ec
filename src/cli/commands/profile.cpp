// SPDX-License-Identifier: GPL-3.0-or-later
// velinora profile: the brightness along the p axis into a file, as the
// window's side panel draws it.
#include "commands/commandoptions.h"
#include "commands/subcommands.h"

#include "figures/description.h"
#include "figures/figurefile.h"
#include "figures/profilefigure.h"
#include "reflectance/fieldvalues.h"
#include "runtime/runtime.h"

using namespace reflectance;

namespace cli {

namespace {

// The only names --axis accepts, shared by the synopsis, the option's help and the check in
// RunProfile, so that the three cannot drift apart.
QStringList axisNames() { return {figures::AxisName(profile::AxisGradient), figures::AxisName(profile::AxisAngle)}; }

// "the glossy paint or of the matte surface", the sections by their codes.
QString sectionPhrases()
{
    QStringList phrases;
    // Each section name is looked up as a model name, and the result is dereferenced unchecked:
    // every entry of SectionNames() must also be known to ModelNamed.
    for (const QString &name : figures::SectionNames())
        phrases << QString::fromLatin1(EntryOf(*figures::ModelNamed(name)).phrase);
    // Starts at 1 because the option's text already puts "the section of" in front of the first
    // phrase. Two phrases thus read "the section of the glossy paint or of the matte surface";
    // with a single one the loop does nothing.
    for (qsizetype k = 1; k < phrases.size(); ++k)
        phrases[k] = QStringLiteral("of ") + phrases[k];
    return listed(phrases);
}

} // namespace

QString ProfileUsage()
{
    return QStringLiteral("       velinora profile [--axis %1] [--model %2] [--scale V]\n"
                          "                        [--s S] [--n N] -o FILE.png|FILE.svg\n")
        .arg(axisNames().join(u'|'), figures::SectionNames().join(u'|'));
}

// Turns the options into one set of profile inputs, from which either format is drawn, and writes
// the file only once its bytes are complete.
int RunProfile(const QByteArrayList &arguments)
{
    // The defaults are taken from the same name functions that the checks below use, so leaving
    // out --axis or --model gives the gradient axis and the glossy section by an ordinary lookup.
    Options parser({
        valueOption(QStringLiteral("axis"), QStringLiteral("AXIS"),
                    QStringLiteral("plots against the gradient p or the slope angle: %1").arg(listed(axisNames())),
                    figures::AxisName(profile::AxisGradient)),
        valueOption(QStringLiteral("model"), QStringLiteral("MODEL"),
                    QStringLiteral("the section of %1: %2").arg(sectionPhrases(), listed(figures::SectionNames())),
                    figures::SectionName(profile::SectionGlossy)),
        scaleOption(),
        shareOption(),
        sharpnessOption(),
    });
    const QString help =
        QStringLiteral("Usage: velinora profile [OPTION]... -o FILE.png|FILE.svg\n"
                       "Draws the brightness along the p axis for a source in the viewer's direction,\n"
                       "as the window's side panel does, with no display.\n\nOptions:\n") +
        parser.help() +
        QStringLiteral("\nNumbers take '.' or ',' as the decimal separator.\n\n"
                       "A FILE ending in .png gets the picture, .svg the plot as vector lines.\n\n") +
        QString::fromUtf8(Statuses);
    if (const auto answered = parse(parser, arguments, help))
        return *answered;
    // choiceOf has already limited the text to the two axis names, so anything but the angle's
    // name means the gradient.
    const bool angle =
        choiceOf(parser, QStringLiteral("axis"), axisNames()) == figures::AxisName(profile::AxisAngle);
    // The choice is narrower than all models: only those named in SectionNames() are accepted. The
    // model serves just to find its table entry, whose profileSection is what gets plotted.
    const Model model = *figures::ModelNamed(choiceOf(parser, QStringLiteral("model"), figures::SectionNames()));
    const Output output = outputOf(parser, {u"png"_qs, u"svg"_qs});
    const auto inputs = figures::ProfileOf(angle ? profile::AxisAngle : profile::AxisGradient,
                                           EntryOf(model).profileSection,
                                           scaleOf(parser.value(QStringLiteral("scale"))),
                                           shareOf(parser.value(QStringLiteral("s"))),
                                           floatOf(QStringLiteral("n"), parser.value(QStringLiteral("n"))));
    QByteArray data;
    try {
        // The picture is stored at a scale of 1, as this command has no zoom. Only the PNG is
        // given the description built from the inputs; the SVG is made from the inputs alone.
        data = output.format == u"svg" ? figures::ProfileSvg(inputs)
                                       : figures::PngBytes(figures::ProfileImage(inputs), 1,
                                                           figures::ProfileDescription(inputs));
    } catch (const rt::RuntimeError &error) {
        // An arithmetic error while drawing ends the command here with its own status, before the
        // output file is opened.
        return arithmeticFailure(error);
    }
    return write(output.path, data);
}

} // namespace cli

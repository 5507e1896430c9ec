// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/commandoptions.h"

#include "figures/figurefile.h"
#include "figures/mapfigure.h"
#include "heights/integrate.h"
#include "reflectance/fieldvalues.h"
#include "reflectance/inputranges.h"
#include "reflectance/mappoint.h"

#include <cerrno>
#include <cstring>

using namespace reflectance;

namespace cli {

// "a, b or c".
QString listed(const QStringList &items)
{
    // An empty list gives an empty string and a single item stands alone; the line below needs at
    // least one item for back().
    if (items.size() < 2)
        return items.join(QString());
    return items.mid(0, items.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") + items.back();
}

// The numbers repeat Failed and BadInput from the header as plain text, so a change to either
// constant has to be made here too.
const char *const Statuses = "Exit status:\n"
                             "  0  the figure was written (or this help, or the version)\n"
                             "  1  the arithmetic failed, or the file or this help could not be written\n"
                             "  2  the command line was not understood\n"
                             "No file is created or changed unless the status is 0.\n";

QString version() { return QStringLiteral("velinora %1\n").arg(QStringLiteral(VELINORA_VERSION)); }

// The result of fputs is dropped; print() finds a failure afterwards from the state of the stream.
// The converted bytes are a temporary that lives until the call has returned.
void say(FILE *stream, const QString &text) { std::fputs(text.toLocal8Bit().constData(), stream); }

// Help and version go to standard output; when they do not get there the
// status is 1, as GNU tools have it.
int print(const QString &text)
{
    // Cleared first, so that a value found after the write does not come from some earlier call.
    errno = 0;
    say(stdout, text);
    // The flush is needed because stdout is buffered: a full disk may show only when the bytes
    // leave the buffer. ferror covers the other case, where fputs itself failed and the flush then
    // had nothing left to do.
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return 0;
    // Saved before anything else runs, since the calls that build the message may change errno.
    // EIO stands in when the stream reports an error without a number.
    const int error = errno != 0 ? errno : EIO;
    say(stderr, QStringLiteral("velinora: write error: %1\n").arg(QString::fromLocal8Bit(std::strerror(error))));
    return Failed;
}

[[noreturn]] void refuse(const QString &option, const QString &value, const QString &why)
{
    // Only the output option is written with one dash. The other one-letter names, s and n, are
    // long options here and are shown as --s and --n.
    const QString dashes = option == u"o" ? QStringLiteral("-") : QStringLiteral("--");
    // All four texts go in with one call to arg, so a value that itself contains %2 is shown as
    // typed and not filled in. RunCommandLine catches the exception, prints the message and
    // returns BadInput.
    throw BadArguments{QStringLiteral("invalid value '%1' for %2%3: %4").arg(value, dashes, option, why)};
}

QString whyUnreadable(const rt::RuntimeError &error)
{
    // Every error number but TypeMismatch is reported as out of range.
    return error.number() == rt::ErrorNumber::TypeMismatch ? QStringLiteral("not a number")
                                                           : QStringLiteral("out of range");
}

// text is the number; given, what the option was given, for the message.
float floatOf(const QString &option, const QString &text, const QString &given)
{
    // refuse() does not return, so no path leaves the function without a value.
    try {
        return rt::toFloat(text);
    } catch (const rt::RuntimeError &error) {
        refuse(option, given, whyUnreadable(error));
    }
}

// For options whose whole value is the number. A band passes the two apart: for "0.5:x" the text
// read is "x", while the message quotes "0.5:x".
float floatOf(const QString &option, const QString &text) { return floatOf(option, text, text); }

float slopeOf(const QString &option, const QString &text, const QString &given)
{
    // The limit is checked in degrees before the conversion, so SlopeOfDegrees gets only angles
    // inside it. An error it still throws becomes a refusal of the same option, quoting what was
    // given.
    const float degrees = floatOf(option, text, given);
    if (!inputranges::SourceAngleAllowed(degrees))
        refuse(option, given,
               QStringLiteral("an angle must lie strictly between -%1 and %1 degrees").arg(inputranges::SourceAngleLimit));
    try {
        return SlopeOfDegrees(degrees);
    } catch (const rt::RuntimeError &error) {
        refuse(option, given, whyUnreadable(error));
    }
}

float slopeOf(const QString &option, const QString &text) { return slopeOf(option, text, text); }

float scaleOf(const QString &text)
{
    double pointsPerDegree;
    try {
        pointsPerDegree = rt::toDouble(text);
    } catch (const rt::RuntimeError &error) {
        refuse(QStringLiteral("scale"), text, whyUnreadable(error));
    }
    // The result is empty for a number that makes no usable scale. Zero gets a reason of its own;
    // any other such number is called out of range.
    const auto scale = MapScaleOfPointsPerDegree(pointsPerDegree);
    if (!scale)
        refuse(QStringLiteral("scale"), text, pointsPerDegree == 0 ? QStringLiteral("the scale cannot be 0")
                                                                   : QStringLiteral("out of range"));
    return *scale;
}

float shareOf(const QString &text)
{
    const float s = floatOf(QStringLiteral("s"), text);
    if (!IsSpecularFractionAllowed(s))
        refuse(QStringLiteral("s"), text, QStringLiteral("s must lie from 0 to 2"));
    return s;
}

QString Options::help() const
{
    // Descriptions start after 24 characters and lines end at 79, except where a single word is
    // too long to fit.
    constexpr qsizetype Column = 24, Width = 79;
    QString text;
    for (const QCommandLineOption &option : options_) {
        // -o beside --output, but --s for a one-letter name of its own, as the usage writes it.
        QStringList names;
        for (const QString &name : option.names())
            names << (name.size() == 1 && option.names().size() > 1 ? u"-"_qs : u"--"_qs) + name;
        QString line = QStringLiteral("  ") + names.join(QStringLiteral(", "));
        if (!option.valueName().isEmpty())
            line += u' ' + option.valueName();
        QStringList words = option.description().split(u' ');
        // Added as one word, its spaces included, so that the wrapping below cannot split the
        // default over two lines.
        if (!option.defaultValues().isEmpty())
            words << QStringLiteral("(default %1)").arg(option.defaultValues().join(u' '));
        // At most 22 characters leave two spaces or more before the description. "  -o, --output
        // FILE" has 19 and is padded to 24; names of 23 or more get a line to themselves and the
        // description begins on the next.
        if (line.size() >= Column - 1) {
            text += line + u'\n';
            line.clear();
        }
        for (const QString &word : words) {
            // The first test keeps a line from being broken before it holds a word, which would
            // write out bare padding. The second counts the joining space: a line of 70 takes a
            // word of 8, making 79, but not one of 9.
            if (line.size() > Column && line.size() + 1 + word.size() > Width) {
                text += line + u'\n';
                line.clear();
            }
            // A line shorter than the column is either the option's names or empty after a break;
            // both are padded, so continued lines are indented like the first.
            line = line.size() < Column ? line.leftJustified(Column) + word : line + u' ' + word;
        }
        text += line + u'\n';
    }
    return text;
}


QCommandLineOption valueOption(const QString &name, const QString &valueName, const QString &description,
                               const QString &defaultValue)
{
    // The constructor wants the description before the value's name, the reverse of this
    // function's order. Without a default the string is null, defaultValues() stays empty and
    // help() prints none.
    return QCommandLineOption(name, description, valueName, defaultValue);
}

// usage() in commandline.cpp states this default in its own text, and those of s and n as well, so
// they have to be changed together.
QCommandLineOption scaleOption()
{
    return valueOption(QStringLiteral("scale"), QStringLiteral("V"),
                       QStringLiteral("the scale of the map in points per degree of slope"), QStringLiteral("0.873"));
}

// The default is text and goes through shareOf() like a typed value, so it must itself pass the
// check there.
QCommandLineOption shareOption()
{
    return valueOption(QStringLiteral("s"), QStringLiteral("S"),
                       QStringLiteral("the specular share of the glossy paint, 0 to 2"), QStringLiteral("0.5"));
}

QCommandLineOption sharpnessOption()
{
    return valueOption(QStringLiteral("n"), QStringLiteral("N"),
                       QStringLiteral("the peak sharpness of the glossy paint"), QStringLiteral("16"));
}

// The names come in the order of the table, which is then their order in the help of --surface and
// in its refusal.
QStringList shapeNames()
{
    QStringList names;
    for (const surface::ShapeEntry &entry : surface::Shapes)
        names << QString::fromLatin1(entry.name);
    return names;
}

QStringList integrationNames()
{
    QStringList names;
    for (const recovery::IntegrationEntry &entry : recovery::Integrations)
        names << QString::fromLatin1(entry.name);
    return names;
}

namespace {

// The reason a height file was refused, in the command line's words.
QString whyRefused(const surface::HeightFileError &error)
{
    using Reason = surface::HeightFileError::Reason;
    // Both switches leave their last case to the return that follows them: a socket gets the
    // sentence after the inner one, a file too large the sentence after the outer one. A new
    // reason needs a case of its own, or it would be reported as too large.
    switch (error.reason()) {
    case Reason::Unopened:
        // The system's error number travels inside the exception, since errno may have changed by
        // the time it is caught.
        return qt_error_string(error.systemError());
    case Reason::DanglingLink:
        return QStringLiteral("a symbolic link to a file that does not exist");
    case Reason::NotRegular:
        switch (error.kind()) {
        case surface::FileKind::Directory:
            return QStringLiteral("a directory, not a file");
        case surface::FileKind::Fifo:
            return QStringLiteral("a FIFO, not a regular file");
        case surface::FileKind::CharacterDevice:
            return QStringLiteral("a character device, not a regular file");
        case surface::FileKind::BlockDevice:
            return QStringLiteral("a block device, not a regular file");
        case surface::FileKind::Socket:
        case surface::FileKind::Regular:
            break;
        }
        return QStringLiteral("a socket, not a regular file");
    case Reason::Unreadable:
        return QStringLiteral("cannot be read as a PNG image");
    case Reason::Empty:
        return QStringLiteral("the file is empty");
    case Reason::Colour:
        return QStringLiteral("a colour image; heights are read from a greyscale PNG of 8 or 16 bits");
    case Reason::Transparent:
        return QStringLiteral("an image with transparency; heights are read from a greyscale PNG of 8 or 16 bits");
    case Reason::Depth:
        return QStringLiteral("a greyscale image of neither 8 nor 16 bits");
    case Reason::TooLarge:
        break;
    }
    return QStringLiteral("larger than %1 x %1 pixels").arg(surface::MaxFileSide);
}

int sideOf(const QString &text)
{
    bool whole = false;
    // toInt clears whole for text such as "64.5" and for a number too big for an int, so one
    // message serves both these and a number outside the range. Spaces around the number are
    // accepted.
    const int side = text.trimmed().toInt(&whole);
    if (!whole || side < surface::MinSide || side > surface::MaxSide)
        refuse(QStringLiteral("size"), text,
               QStringLiteral("expected a whole number from %1 to %2").arg(surface::MinSide).arg(surface::MaxSide));
    return side;
}

double heightScaleOf(const QString &text)
{
    double k;
    try {
        k = rt::toDouble(text);
    } catch (const rt::RuntimeError &error) {
        refuse(QStringLiteral("height-scale"), text, whyUnreadable(error));
    }
    if (!surface::HeightScaleAccepted(k))
        refuse(QStringLiteral("height-scale"), text,
               QStringLiteral("K must lie above 0 and at most %1").arg(surface::MaxHeightScale));
    return k;
}

} // namespace

namespace {

// The name with each byte that is no part of a character (or is a control
// character) written as \xHH.
QString shownName(const QByteArray &name)
{
    QString shown;
    for (qsizetype i = 0; i < name.size();) {
        const uchar lead = uchar(name[i]);
        // The length a UTF-8 lead byte announces. Bytes from 0x80 to 0xbf cannot begin a character
        // but get 2 here as well; the round trip below rejects them.
        const qsizetype length = lead < 0x80 ? 1 : lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
        const QByteArray character = name.mid(i, length);
        // A character counts as readable when decoding and encoding give the same bytes again. In
        // UTF-8, for "caf", the byte 0xe9 and ".png", that byte announces three, the group of
        // 0xe9, "." and "p" fails, and \xe9 is shown.
        if (lead >= 0x20 && lead != 0x7f && QFile::encodeName(QFile::decodeName(character)) == character) {
            shown += QFile::decodeName(character);
            i += length;
        } else {
            shown += QStringLiteral("\\x%1").arg(lead, 2, 16, QLatin1Char('0'));
            // Only one byte is passed over after a failure, so the characters that follow it are
            // tried afresh; in the example above the next turn begins at the dot.
            ++i;
        }
    }
    return shown;
}

} // namespace

QList<QCommandLineOption> noiseOptions()
{
    // quantize has no value name, which makes it a plain switch; repeated() passes over such
    // options, so giving it twice is no error.
    return {
        valueOption(QStringLiteral("noise"), QStringLiteral("SIGMA"),
                    QStringLiteral("the standard deviation of the Gaussian noise added to each brightness, "
                                   "0 to %1").arg(inputranges::MaxNoise),
                    QStringLiteral("0")),
        valueOption(QStringLiteral("seed"), QStringLiteral("K"),
                    QStringLiteral("the noise's seed, %1 to %2: the same seed, the same noise")
                        .arg(inputranges::MinSeed)
                        .arg(inputranges::MaxSeed),
                    QStringLiteral("1")),
        QCommandLineOption(QStringLiteral("quantize"),
                           QStringLiteral("rounds each brightness to one of 256 grey levels, as a camera stores it")),
    };
}

double noiseOf(const QString &text)
{
    double sigma;
    try {
        sigma = rt::toDouble(text);
    } catch (const rt::RuntimeError &error) {
        refuse(QStringLiteral("noise"), text, whyUnreadable(error));
    }
    // Zero, the option's default, lies on the lower edge of the range and must stay allowed, so
    // that the default can be read like a typed value.
    if (!inputranges::NoiseAllowed(sigma))
        refuse(QStringLiteral("noise"), text, QStringLiteral("SIGMA must be 0 to %1").arg(inputranges::MaxNoise));
    return sigma;
}

uint32_t seedOf(const QString &text)
{
    bool whole = false;
    // Read in 64 bits so that a large number is seen as it is and can be refused: cast straight to
    // 32 bits, 4294967297 would pass for 1. The cast at the end relies on SeedAllowed keeping to
    // what 32 bits hold.
    const qulonglong seed = text.trimmed().toULongLong(&whole);
    if (!whole || !inputranges::SeedAllowed(seed))
        refuse(QStringLiteral("seed"), text,
               QStringLiteral("expected a whole number from %1 to %2").arg(inputranges::MinSeed).arg(inputranges::MaxSeed));
    return uint32_t(seed);
}

QList<QCommandLineOption> surfaceOptions()
{
    // --height-scale carries no default value of its own, because the default depends on the
    // surface; surfaceOf() chooses it. The one for --size is for shapes alone.
    return {
        valueOption(QStringLiteral("surface"), QStringLiteral("SURFACE"),
                    QStringLiteral("the shape: %1, or a greyscale PNG of heights (required)").arg(listed(shapeNames()))),
        valueOption(QStringLiteral("size"), QStringLiteral("N"),
                    QStringLiteral("the side of a shape's image in pixels, %1 to %2; a file has its own")
                        .arg(surface::MinSide)
                        .arg(surface::MaxSide),
                    QString::number(surface::DefaultSide)),
        valueOption(QStringLiteral("height-scale"), QStringLiteral("K"),
                    QStringLiteral("multiplies every height (default 1, for a file 0.1)")),
    };
}

figures::SurfaceOptions surfaceOf(const Options &parser)
{
    if (!parser.isSet(QStringLiteral("surface")))
        throw BadArguments{QStringLiteral("missing --surface")};
    figures::SurfaceOptions described;
    // Taken as bytes and not through value(), which decodes at once and would leave nothing to
    // compare the decoded name with.
    const QByteArray name = parser.bytes(QStringLiteral("surface"));
    described.surface = QFile::decodeName(name);
    // A name that does not come back to its bytes would be read as another file.
    if (QFile::encodeName(described.surface) != name)
        refuse(QStringLiteral("surface"), shownName(name), QStringLiteral("the name is not valid UTF-8"));
    // A shape's name is tried first; whatever names no shape has to end in .png, in upper or lower
    // case.
    const std::optional<surface::Shape> shape = surface::ShapeNamed(described.surface);
    if (!shape && !described.surface.endsWith(u".png", Qt::CaseInsensitive))
        refuse(QStringLiteral("surface"), described.surface,
               QStringLiteral("expected ") + shapeNames().join(u'|') + QStringLiteral(" or a FILE.png"));
    // isSet() is true only for an option that was given, so the default of --size does not trigger
    // this for a file.
    if (!shape && parser.isSet(QStringLiteral("size")))
        throw BadArguments{QStringLiteral("--size sets the side of a shape's image; a file has its own")};
    // For a file the size stays unset, and fieldOf() does not read it then.
    if (shape)
        described.size = sideOf(parser.value(QStringLiteral("size")));
    described.heightScale = parser.isSet(QStringLiteral("height-scale"))
                                ? heightScaleOf(parser.value(QStringLiteral("height-scale")))
                                : (shape ? 1.0 : 0.1);
    return described;
}

surface::HeightField fieldOf(const figures::SurfaceOptions &described)
{
    // Makes the same choice as surfaceOf(), which sets the size whenever the name is a shape's. A
    // description filled in elsewhere must do so too, since the size is dereferenced without a
    // test.
    if (const std::optional<surface::Shape> shape = surface::ShapeNamed(described.surface))
        return surface::BuiltInField(*shape, *described.size, described.heightScale);
    try {
        // Only a HeightFileError becomes a refusal of --surface; any other exception passes on to
        // the caller.
        return surface::FileField(surface::ReadHeightFile(described.surface), described.heightScale);
    } catch (const surface::HeightFileError &error) {
        refuse(QStringLiteral("surface"), described.surface, whyRefused(error));
    }
}

QString choiceOf(const Options &parser, const QString &option, const QStringList &choices)
{
    // An option left out yields its default, or an empty string if it has none, and that is
    // checked in the same way. The comparison is exact, case included.
    const QString value = parser.value(option);
    if (!choices.contains(value))
        refuse(option, value, QStringLiteral("expected ") + choices.join(u'|'));
    return value;
}


// The output file and what its name asks for.
Output outputOf(const Options &parser, const QStringList &suffixes)
{
    if (!parser.isSet(QStringLiteral("o")))
        throw BadArguments{QStringLiteral("missing -o FILE")};
    const QByteArray name = parser.bytes(QStringLiteral("o"));
    const QString path = QFile::decodeName(name);
    // A name that does not come back to its bytes would be written as another file.
    if (QFile::encodeName(path) != name)
        refuse(QStringLiteral("o"), shownName(name), QStringLiteral("the name is not valid UTF-8"));
    // The case of the ending is ignored, but the format returned is spelt as in suffixes: with
    // "svg" in the list, "MAP.SVG" gives "svg". Callers can therefore compare it directly.
    for (const QString &suffix : suffixes) {
        if (path.endsWith(u'.' + suffix, Qt::CaseInsensitive))
            return {path, suffix};
    }
    refuse(QStringLiteral("o"), path, QStringLiteral("FILE must end in .") + suffixes.join(QStringLiteral(" or .")));
}

// The status when --help or --version answers the command line, wherever
// either stands and whatever else is wrong with it; none when the command is
// to run. Throws for a command line it cannot take.
std::optional<int> parse(Options &parser, const QByteArrayList &arguments, const QString &help)
{
    // The result is only kept at first: a failed parse must not be reported before the loop below
    // has looked for help and version. The parser's parse() neither prints nor exits by itself.
    const bool parsed = parser.parse(arguments);
    // The names come in the order given and as they were written, hence the test for both
    // spellings; "-v -h" prints the version.
    for (const QString &name : parser.optionNames()) {
        if (name == u"h" || name == u"help")
            return print(help);
        if (name == u"v" || name == u"version")
            return print(version());
    }
    if (!parsed) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            const QString dashes = unknown.front().size() == 1 ? QStringLiteral("-") : QStringLiteral("--");
            throw BadArguments{QStringLiteral("unknown option '%1%2'").arg(dashes, unknown.front())};
        }
        // Qt words its errors as sentences, with a capital and a full stop. Both are removed so
        // that the text reads on after "velinora: "; the test for an empty text protects front().
        QString error = parser.errorText();
        if (error.endsWith(u'.'))
            error.chop(1);
        throw BadArguments{error.isEmpty() ? error : error.front().toLower() + error.mid(1)};
    }
    // The subcommand's own name was already taken out by RunCommandLine, so any word left over is
    // one too many.
    if (!parser.positionalArguments().isEmpty())
        throw BadArguments{QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().front())};
    // Checked last, so an unknown option or a stray word is reported first. The name is the
    // option's first one, so --output given twice is reported as -o.
    if (const auto name = parser.repeated())
        throw BadArguments{QStringLiteral("%1%2 is given more than once; it takes one value")
                               .arg(name->size() == 1 ? QStringLiteral("-") : QStringLiteral("--"), *name)};
    return std::nullopt;
}

// The arithmetic failed as the window's render would report it.
int arithmeticFailure(const rt::RuntimeError &error)
{
    say(stderr, QStringLiteral("velinora: ") + rt::ErrorText(rt::ErrorForm::CommandLine, error) + u'\n');
    return Failed;
}

namespace {

int failedWrite(const figures::WriteFailure &failure)
{
    // Every failed write is reported under this one error, followed by the path and the actual
    // reason, which is the system's text unless the target is no regular file.
    const auto number = rt::ErrorNumber::PathFileAccess;
    const QString reason = failure.notRegularFile() ? QStringLiteral("not a regular file") : failure.systemReason();
    const QString error = rt::ErrorText(rt::ErrorForm::CommandLine, int(number), rt::describe(number));
    say(stderr, QStringLiteral("velinora: ") + error + QStringLiteral(": ") + failure.path + QStringLiteral(": ")
                    + reason + u'\n');
    return Failed;
}

} // namespace

int write(const QList<OutputFile> &files, const QString &printed)
{
    figures::FileGroup group;
    for (const OutputFile &file : files) {
        // All files are prepared before the text is printed or anything is committed, so a failure
        // at the second file returns with the first not yet put in place.
        if (const auto failure = group.prepare(file.path, file.data))
            return failedWrite(*failure);
    }
    if (!printed.isEmpty()) {
        // print() gives 0 when the text got through, which counts as false here; any other status
        // ends the call before the commit.
        if (const int status = print(printed))
            return status;
    }
    // The text is already out at this point, so a commit that fails still returns 1 after it was
    // printed.
    if (const auto failure = group.commit())
        return failedWrite(*failure);
    return 0;
}

// Goes through the list form with one entry; the printed text stays empty, so standard output is
// not touched.
int write(const QString &path, const QByteArray &data) { return write({{path, data}}); }

// Written in the same LEVEL:TOL form that readPaintAndBands() splits, so each item shown in the
// help has the form of a value for --band.
QString startBands()
{
    QStringList bands;
    for (int k = 0; k < BandCount; ++k)
        bands << rt::floatToText(StartLevel(k)) + u':' + rt::floatToText(StartTolerance());
    return bands.join(u' ');
}

QCommandLineOption modelOption()
{
    return valueOption(QStringLiteral("model"), QStringLiteral("MODEL"),
                       QStringLiteral("the surface: %1 (required)").arg(listed(figures::ModelNames())));
}

QCommandLineOption angleOption(const QString &name)
{
    // Any name but angle-p gets the text of the second angle.
    return valueOption(name, QStringLiteral("DEG"),
                       name == u"angle-p"
                           ? QStringLiteral("the first slope angle of the source, in degrees strictly between -90 and 90")
                           : QStringLiteral("the second slope angle of the source, counted upwards"),
                       QStringLiteral("0"));
}

QCommandLineOption bandOption()
{
    // The starting bands appear in the description and not as the option's default value. values()
    // would return a default as if it had been typed, whereas now it is empty when no --band is
    // given.
    return valueOption(QStringLiteral("band"), QStringLiteral("LEVEL:TOL"),
                       QStringLiteral("replaces the next isoline band, at most %1 times (default %2)")
                           .arg(BandCount)
                           .arg(startBands()));
}

QCommandLineOption zoomOption()
{
    return valueOption(QStringLiteral("zoom"), QStringLiteral("1|2|4"),
                       QStringLiteral("draws every pixel of the picture as a block of that side"), QStringLiteral("1"));
}

Model modelOf(const Options &parser)
{
    // Asked first, because without a default choiceOf() would report an invalid empty value
    // instead of a missing option.
    if (!parser.isSet(QStringLiteral("model")))
        throw BadArguments{QStringLiteral("missing --model")};
    // The dereference holds because choiceOf() lets through only what ModelNames() lists;
    // ModelNamed() has to know each of those names.
    return *figures::ModelNamed(choiceOf(parser, QStringLiteral("model"), figures::ModelNames()));
}

void readSource(const Options &parser, figures::MapFigure &figure)
{
    figure.slopeP = slopeOf(QStringLiteral("angle-p"), parser.value(QStringLiteral("angle-p")));
    figure.slopeQ = slopeOf(QStringLiteral("angle-q"), parser.value(QStringLiteral("angle-q")));
    // The figure keeps the slopes as read and also the source derived from them, so whoever
    // changes one pair must compute the other again.
    std::tie(figure.inputs.sourceP, figure.inputs.sourceQ) = SourceInMapFrame(figure.slopeP, figure.slopeQ, 1);
}

void readPaintAndBands(const Options &parser, MapInputs &in)
{
    in.specularFraction = shareOf(parser.value(QStringLiteral("s")));
    in.peakSharpness = floatOf(QStringLiteral("n"), parser.value(QStringLiteral("n")));
    // Every band gets its starting values first, so that one --band replaces band 0 and leaves the
    // later ones as they were.
    for (int k = 0; k < BandCount; ++k) {
        in.levels[k] = StartLevel(k);
        in.tolerances[k] = StartTolerance();
    }
    const QStringList bands = parser.values(QStringLiteral("band"));
    // Must come before the loop, which uses k as an index into levels and tolerances. The value
    // quoted is the first one too many.
    if (bands.size() > BandCount)
        refuse(QStringLiteral("band"), bands[BandCount], QStringLiteral("at most %1 bands").arg(BandCount));
    for (qsizetype k = 0; k < bands.size(); ++k) {
        const QStringList parts = bands[k].split(u':');
        // "0.5" gives one part and "0.5:0.1:2" three, and both are refused, as is ":0.1" with its
        // empty level. Text that is present but no number is left to floatOf().
        if (parts.size() != 2 || parts[0].trimmed().isEmpty() || parts[1].trimmed().isEmpty())
            refuse(QStringLiteral("band"), bands[k], QStringLiteral("expected LEVEL:TOL"));
        in.levels[k] = floatOf(QStringLiteral("band"), parts[0], bands[k]);
        in.tolerances[k] = floatOf(QStringLiteral("band"), parts[1], bands[k]);
    }
}

int zoomOf(const Options &parser)
{
    // The choice is compared as text, so "02" is refused and toInt() only ever sees one of the
    // three digits.
    return choiceOf(parser, QStringLiteral("zoom"), {u"1"_qs, u"2"_qs, u"4"_qs}).toInt();
}

QList<QCommandLineOption> lightOptions(bool withScale)
{
    // The order here is the order in the help; the scale, when wanted, comes between the angles
    // and the paint. Options adds the output, language, help and version after them.
    QList<QCommandLineOption> options{modelOption(), angleOption(QStringLiteral("angle-p")),
                                      angleOption(QStringLiteral("angle-q"))};
    if (withScale)
        options << scaleOption();
    return options << shareOption() << sharpnessOption() << bandOption() << zoomOption();
}

} // namespace cli

// SPDX-License-Identifier: GPL-3.0-or-later
// The translations in translations/: every message translated, with the
// placeholders of its source, and none missing for a text under src/ (lupdate,
// run on a copy, finds nothing new). A language added to the folder is checked
// like the others.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Parses Qt translation files into flat lists of messages and checks them twice: as they are
// stored, and after lupdate has updated a temporary copy from the sources. Both tests share the
// same reader and the same check of type, text and placeholders. The second test also compares the
// two lists by context and source text, which shows the entries that lupdate dropped.
struct Message {
    QString context, source, translation;
    QString type; // "unfinished", "vanished", "obsolete" or empty
};

// Reads the file as a stream. A name element sets the context for the messages after it, and
// source and translation fill the message added last, so both must follow their message element.
// After a parse error the messages read so far are still returned, with a test failure recorded.
std::vector<Message> messagesOf(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QXmlStreamReader xml(&file);
    std::vector<Message> messages;
    QString context;
    while (xml.readNext() != QXmlStreamReader::EndDocument && !xml.hasError()) {
        if (!xml.isStartElement())
            continue;
        if (xml.name() == u"name") {
            context = xml.readElementText();
        } else if (xml.name() == u"message") {
            messages.push_back({context, {}, {}, {}});
        } else if (xml.name() == u"source") {
            // Keeps the text around and inside nested elements; by default readElementText treats
            // a child element as an error.
            messages.back().source = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        } else if (xml.name() == u"translation") {
            // The attribute must be taken before the text, since readElementText moves the reader
            // on to the closing tag.
            messages.back().type = xml.attributes().value(QStringLiteral("type")).toString();
            messages.back().translation = xml.readElementText(QXmlStreamReader::IncludeChildElements);
        }
    }
    EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
    return messages;
}

std::string named(const Message &m) { return (m.context + QStringLiteral(": \"") + m.source + u'"').toStdString(); }

// A set ignores order and repeats, so a translation may turn "%1 of %2" into "%2: %1". The pattern
// takes all digits, making "%10" one placeholder, and does not match "%n".
QSet<QString> placeholders(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("%[0-9]+"));
    QSet<QString> found;
    for (const QRegularExpressionMatch &match : pattern.globalMatch(text))
        found.insert(match.captured());
    return found;
}

void expectEveryMessageFinished(const QString &path)
{
    const std::vector<Message> messages = messagesOf(path);
    // Without this an empty list would pass, as the loop below would check nothing.
    EXPECT_FALSE(messages.empty()) << path.toStdString();
    for (const Message &m : messages) {
        EXPECT_TRUE(m.type.isEmpty()) << path.toStdString() << ": " << m.type.toStdString() << " " << named(m);
        EXPECT_FALSE(m.translation.isEmpty()) << path.toStdString() << ": no text for " << named(m);
        EXPECT_EQ(placeholders(m.translation), placeholders(m.source)) << path.toStdString() << ": " << named(m);
    }
}

QStringList translationFiles()
{
    const QDir folder(QStringLiteral(VELINORA_TRANSLATIONS_DIR));
    QStringList files;
    for (const QString &name : folder.entryList({QStringLiteral("*.ts")}, QDir::Files))
        files << folder.filePath(name);
    return files;
}

TEST(Translations, EveryMessageIsTranslatedWithTheSourcePlaceholders)
{
    const QStringList files = translationFiles();
    ASSERT_FALSE(files.isEmpty());
    for (const QString &path : files)
        expectEveryMessageFinished(path);
}

// What lupdate makes of a copy of each file from the sources as they stand:
// nothing new, nothing gone.
TEST(Translations, LupdateFindsNoTextWithoutATranslation)
{
    for (const QString &path : translationFiles()) {
        QTemporaryDir dir;
        // lupdate rewrites the file given to it, so it gets a copy and the stored translation
        // stays unchanged.
        const QString copy = dir.filePath(QFileInfo(path).fileName());
        ASSERT_TRUE(QFile::copy(path, copy));
        QProcess lupdate;
        // With -no-obsolete, lupdate removes entries whose text is no longer in the sources,
        // instead of keeping them marked. The comparison below relies on that.
        lupdate.start(QStringLiteral(VELINORA_LUPDATE),
                      {QStringLiteral(VELINORA_SOURCE_DIR), QStringLiteral("-locations"), QStringLiteral("none"),
                       QStringLiteral("-no-obsolete"), QStringLiteral("-source-language"), QStringLiteral("ru"),
                       QStringLiteral("-ts"), copy});
        ASSERT_TRUE(lupdate.waitForFinished(60000));
        ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAllStandardError().toStdString();
        // A text new to the sources enters the copy as unfinished and fails here.
        expectEveryMessageFinished(copy);
        std::map<std::string, int> before, after;
        for (const Message &m : messagesOf(path))
            ++before[named(m)];
        for (const Message &m : messagesOf(copy))
            ++after[named(m)];
        // Looks for lost entries alone, by presence and not by count: messages with equal context
        // and source share one key.
        for (const auto &[message, count] : before)
            EXPECT_TRUE(after.count(message)) << path.toStdString() << " keeps a text no source has: " << message;
    }
}

} // namespace

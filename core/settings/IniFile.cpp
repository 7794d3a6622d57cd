/*
 * Reads and writes settings files held as ordered sections of ordered key/value entries, each list
 * paired with a hash from case-folded name to position. load reads the bytes, decodeText turns
 * them into text line by line (UTF-8, else GB18030 through iconv), and parse builds the sections
 * from that text. The read methods look names up through the hashes. The write methods go through
 * sectionForWrite and setEntry, which append new names and keep both hashes in step with the
 * lists. save renders toText as UTF-8.
 */
#include "core/settings/IniFile.h"

#include "core/data/SafeFileWrite.h"

#include <QFile>
#include <QStringDecoder>

#include <iconv.h>

#include <utility>

namespace {

QString decodeGbk(const QByteArray &bytes)
{
    // GB18030 is a superset of GBK, so every GBK line decodes; if the converter cannot be opened,
    // the bytes fall back to Latin-1, one character per byte.
    iconv_t cd = iconv_open("UTF-8", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QString::fromLatin1(bytes);
    QByteArray input = bytes;
    // A one-byte character becomes one UTF-8 byte and a two-byte character at most three, so twice
    // the input plus some slack holds the whole line.
    QByteArray output(bytes.size() * 2 + 16, '\0');
    char *in = input.data();
    char *out = output.data();
    size_t inLeft = static_cast<size_t>(input.size());
    size_t outLeft = static_cast<size_t>(output.size());
    // iconv returns -1 when it stops at a byte it cannot convert; the loop steps over that byte
    // and resumes, and it ends when the input is used up.
    while (inLeft > 0 && iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1)) {
        // An undecodable byte is skipped rather than losing the rest of the file.
        ++in;
        --inLeft;
    }
    iconv_close(cd);
    // Only the bytes iconv actually wrote are kept.
    output.truncate(out - output.data());
    return QString::fromUtf8(output);
}

// Names are compared without regard to case.
QString lookupName(const QString &name)
{
    return name.toCaseFolded();
}

QString decodeLine(QByteArrayView line)
{
    // A fresh stateless decoder per line keeps an error in one line from carrying into the next,
    // so hasError reports on this line alone.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(line);
    return utf8.hasError() ? decodeGbk(line.toByteArray()) : text;
}

} // namespace

IniFile::IniFile(QString path)
    : m_path(std::move(path))
{
}

QString IniFile::decodeText(const QByteArray &bytes)
{
    QByteArrayView rest(bytes);
    if (rest.startsWith("\xEF\xBB\xBF"))
        rest = rest.sliced(3);
    // No byte of a GBK character takes the value of "\n": lines split the same in either
    // encoding, and a line in one does not make the others unreadable.
    QString text;
    while (!rest.isEmpty()) {
        const qsizetype end = rest.indexOf('\n');
        // The newline stays with its line, so joining the decoded pieces restores the original
        // line breaks; the last piece, which has no newline, takes the rest.
        const qsizetype length = end < 0 ? rest.size() : end + 1;
        text += decodeLine(rest.first(length));
        rest = rest.sliced(length);
    }
    return text;
}

bool IniFile::load()
{
    // The set is cleared before the file is opened, so a file that exists but cannot be opened
    // leaves an empty set and returns false.
    m_sections.clear();
    m_sectionIndex.clear();
    QFile file(m_path);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    parse(decodeText(file.readAll()));
    return true;
}

void IniFile::parse(const QString &text)
{
    // parse replaces everything held; it does not merge into it.
    m_sections.clear();
    m_sectionIndex.clear();
    Section *current = nullptr;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        // "[ 综合设置 ]" names the section "综合设置". A header seen again reopens the earlier section
        // instead of adding a second one.
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            current = &sectionForWrite(line.mid(1, line.size() - 2).trimmed());
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Lines before the first section, lines without "=" and lines that start with "=" (an
        // empty key) are dropped. The value is everything after the first "=", so "a=b=c" gives
        // key "a" and value "b=c".
        if (current == nullptr || eq <= 0)
            continue;
        // A key given twice keeps its first value, as the profile functions read it.
        const QString key = line.left(eq).trimmed();
        // Example: "WSJG=3" followed by "wsjg=5" in one section keeps 3, because both fold to the
        // same lookup name.
        if (!current->keyIndex.contains(lookupName(key)))
            setEntry(*current, key, line.mid(eq + 1).trimmed());
    }
}

QString IniFile::toText() const
{
    QString text;
    for (const Section &section : m_sections) {
        // Each section ends with a blank line, and keys keep the spelling they were first written
        // with.
        text += QLatin1Char('[') + section.name + QStringLiteral("]\n");
        for (const Entry &entry : section.entries)
            text += entry.key + QLatin1Char('=') + entry.value + QLatin1Char('\n');
        text += QLatin1Char('\n');
    }
    return text;
}

bool IniFile::save() const
{
    return writeFileAtomically(m_path, toText().toUtf8());
}

const IniFile::Section *IniFile::findSection(const QString &name) const
{
    const auto found = m_sectionIndex.constFind(lookupName(name));
    // The pointer points into m_sections, so it holds only until a write adds a section.
    return found == m_sectionIndex.constEnd() ? nullptr : &m_sections.at(*found);
}

const IniFile::Entry *IniFile::findEntry(const QString &section, const QString &key) const
{
    const Section *found = findSection(section);
    if (found == nullptr)
        return nullptr;
    const auto entry = found->keyIndex.constFind(lookupName(key));
    return entry == found->keyIndex.constEnd() ? nullptr : &found->entries.at(*entry);
}

IniFile::Section &IniFile::sectionForWrite(const QString &name)
{
    const QString lookup = lookupName(name);
    const auto found = m_sectionIndex.constFind(lookup);
    if (found != m_sectionIndex.constEnd())
        return m_sections[*found];
    // The new section's index is the list size before appending, which is the position it takes.
    m_sectionIndex.insert(lookup, m_sections.size());
    m_sections.append({name, {}, {}});
    return m_sections.last();
}

void IniFile::setEntry(Section &section, const QString &key, const QString &value)
{
    const QString lookup = lookupName(key);
    const auto found = section.keyIndex.constFind(lookup);
    if (found != section.keyIndex.constEnd()) {
        // An existing key keeps its first spelling; only the value changes.
        section.entries[*found].value = value;
        return;
    }
    section.keyIndex.insert(lookup, section.entries.size());
    section.entries.append({key, value});
}

QString IniFile::readString(const QString &section, const QString &key, const QString &defaultValue) const
{
    const Entry *entry = findEntry(section, key);
    return entry != nullptr ? entry->value : defaultValue;
}

int IniFile::readInteger(const QString &section, const QString &key, int defaultValue) const
{
    bool ok = false;
    // A missing key reads as "", which fails toInt and gives the default.
    const int value = readString(section, key).toInt(&ok);
    return ok ? value : defaultValue;
}

bool IniFile::readBool(const QString &section, const QString &key, bool defaultValue) const
{
    // Any nonzero integer is true, so "-1" and "1" both read as true; text such as "true" is not a
    // number and gives the default.
    return readInteger(section, key, defaultValue ? 1 : 0) != 0;
}

bool IniFile::contains(const QString &section, const QString &key) const
{
    return findEntry(section, key) != nullptr;
}

bool IniFile::containsSection(const QString &section) const
{
    return findSection(section) != nullptr;
}

QStringList IniFile::sections() const
{
    QStringList names;
    for (const Section &section : m_sections)
        names.append(section.name);
    return names;
}

QStringList IniFile::keys(const QString &section) const
{
    QStringList names;
    if (const Section *found = findSection(section)) {
        for (const Entry &entry : found->entries)
            names.append(entry.key);
    }
    return names;
}

void IniFile::writeString(const QString &section, const QString &key, const QString &value)
{
    setEntry(sectionForWrite(section), key, value);
}

void IniFile::writeInteger(const QString &section, const QString &key, int value)
{
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString &section, const QString &key, bool value)
{
    // Booleans are written as "1" or "0".
    writeInteger(section, key, value ? 1 : 0);
}

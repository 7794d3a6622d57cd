#pragma once

#include <QHash>
#include <QList>
#include <QString>

// A settings file of sections and keys, kept in the order it was read and written.
// Written as UTF-8; read line by line as UTF-8 or, where a line is not valid UTF-8, as GBK, so
// that files written by older releases still load. Chinese section and key names stay as they
// are. Sections and keys are found in constant time, however many there are.
class IniFile
{
public:
    IniFile() = default;
    explicit IniFile(QString path);

    // Loads the file; a missing file gives an empty set and true.
    bool load();
    // Writes the file through a temporary file and a rename; false when that fails.
    bool save() const;

    QString path() const { return m_path; }

    QString readString(const QString &section, const QString &key, const QString &defaultValue = {}) const;
    int readInteger(const QString &section, const QString &key, int defaultValue) const;
    bool readBool(const QString &section, const QString &key, bool defaultValue) const;
    bool contains(const QString &section, const QString &key) const;
    bool containsSection(const QString &section) const;
    QStringList sections() const;
    QStringList keys(const QString &section) const;

    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);
    void writeBool(const QString &section, const QString &key, bool value);

    // Parses text already decoded; exposed so that callers holding the bytes need no file.
    void parse(const QString &text);
    QString toText() const;

    // Decodes file bytes line by line: UTF-8 (with or without a byte-order mark) where a line is
    // valid UTF-8, else GBK.
    static QString decodeText(const QByteArray &bytes);

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        QList<Entry> entries;
        QHash<QString, qsizetype> keyIndex; // case-folded key -> entry
    };

    const Section *findSection(const QString &name) const;
    const Entry *findEntry(const QString &section, const QString &key) const;
    Section &sectionForWrite(const QString &name);
    static void setEntry(Section &section, const QString &key, const QString &value);

    QString m_path;
    QList<Section> m_sections;
    QHash<QString, qsizetype> m_sectionIndex; // case-folded name -> section
};

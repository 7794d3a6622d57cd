#pragma once

#include <QString>

// A folder of one command's own under the program's "temp" folder, where the files of a
// package or a recycle-bin archive are gathered; removed with everything in it when the object
// goes out of scope. Commands never share one, so none empties another's files.
class StagingFolder
{
public:
    StagingFolder();
    ~StagingFolder();
    StagingFolder(const StagingFolder &) = delete;
    StagingFolder &operator=(const StagingFolder &) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    // The folder, without a trailing "/".
    const QString &path() const { return m_path; }
    QString filePath(const QString &name) const;

    // Removes the staging folders a run that was stopped half-way left behind.
    static void removeLeftovers();

private:
    QString m_path;
};

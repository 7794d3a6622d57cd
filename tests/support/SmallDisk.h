#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Runs work in a child process in which each of the folders is a file system of its own holding
// only the given number of kilobytes (a tmpfs in a mount namespace of the child's own), so that
// writing there finds the disk full. The lines work returned (a line saying how the child ended
// when it did not end normally); nothing when the machine allows no such file system.
std::optional<QStringList> runOnSmallDisk(const QStringList &folders, int kilobytes,
                                          const std::function<QStringList()> &work);

// Builds the program's data files from the text kept in resources/:
//   kova-mkdata database <datakeys.ini> <target container> <sql file>...
//   kova-mkdata background <file.bmp>
//   kova-mkdata logo <file.ico>
//   kova-mkdata encipher <key> <text>       (to maintain datakeys.ini)
#include "core/data/DataFileContainer.h"
#include "core/data/uEncrypt.h"

#include <QDir>
#include <QFile>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <cstdio>

namespace {

// Prints the message to standard error with the tool's prefix and returns 1, so each command can
// return it directly as the process exit status.
int fail(const QString &message)
{
    std::fprintf(stderr, "kova-mkdata: %s\n", qUtf8Printable(message));
    return 1;
}

bool runSqlFile(sqlite3 *db, const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read ") + path;
        return false;
    }
    char *message = nullptr;
    // sqlite3_exec runs every statement in the file in order and stops at the first one that
    // fails; the error text it allocates is copied into error and then released with sqlite3_free.
    if (sqlite3_exec(db, file.readAll().constData(), nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    *error = path + QStringLiteral(": ") + QString::fromUtf8(message);
    sqlite3_free(message);
    return false;
}

// Expects the key file, the target container and at least one SQL file, so fewer than three
// arguments are refused before anything is opened.
int buildDatabase(const QStringList &arguments)
{
    if (arguments.size() < 3)
        return fail(QStringLiteral("database needs <datakeys.ini> <target> <sql>..."));
    DataPasswords passwords;
    QString error;
    if (!DataPasswords::load(arguments.at(0), &passwords, &error))
        return fail(error);
    QTemporaryDir scratch;
    // The database is built in a scratch directory under the target's name up to its last suffix,
    // e.g. target data/prices.dat gives prices.db; the directory and file are removed when scratch
    // goes out of scope, after packing.
    const QString database = scratch.filePath(QFileInfo(arguments.at(1)).completeBaseName() + QStringLiteral(".db"));
    sqlite3 *db = nullptr;
    bool ok = sqlite3_open(QFile::encodeName(database).constData(), &db) == SQLITE_OK;
    // ok stops the loop at the first SQL file that fails, and no file runs if the database could
    // not be opened.
    for (qsizetype i = 2; ok && i < arguments.size(); ++i)
        ok = runSqlFile(db, arguments.at(i), &error);
    // Closed before packing, so the container is made from a finished database file.
    sqlite3_close(db);
    if (!ok)
        return fail(error);
    QDir().mkpath(QFileInfo(arguments.at(1)).absolutePath());
    if (!DataFileContainer(passwords).pack(database, arguments.at(1), true, &error))
        return fail(error);
    return 0;
}

// The main window's tiled background: a soft blue tile whose lines continue across its edges.
int drawBackground(const QString &path)
{
    QImage tile(256, 256, QImage::Format_RGB32);
    QPainter painter(&tile);
    painter.fillRect(tile.rect(), QColor(0xd8, 0xe5, 0xf2));
    painter.setPen(QColor(0xce, 0xdd, 0xee));
    // The 32 diagonals of slope one start every 16 pixels from -256 to 240; because 256 is a
    // multiple of 16, a line leaving the right edge at height y meets one entering the left edge
    // at the same height, e.g. i = -16 enters at y = 16 and i = 240 leaves at y = 16.
    for (int i = -256; i < 256; i += 16)
        painter.drawLine(i, 0, i + 256, 256);
    painter.end();
    QDir().mkpath(QFileInfo(path).absolutePath());
    return tile.save(path, "BMP") ? 0 : fail(QStringLiteral("cannot write ") + path);
}

// The program's icon drawn from its SVG at one size, in the format path's extension gives.
int drawIcon(const QString &svg, int size, const QString &path)
{
    QSvgRenderer renderer(svg);
    // A size that is not a number reaches here as 0 from toInt and is refused like an unreadable
    // SVG.
    if (!renderer.isValid() || size <= 0)
        return fail(QStringLiteral("cannot draw ") + svg);
    QImage icon(size, size, QImage::Format_ARGB32);
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    renderer.render(&painter);
    painter.end();
    QDir().mkpath(QFileInfo(path).absolutePath());
    // With no format given, QImage::save picks it from the path's extension.
    return icon.save(path) ? 0 : fail(QStringLiteral("cannot write ") + path);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Drops the program name; database checks its own argument count, the other commands need an
    // exact count or fall through to the usage message.
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    const QString command = arguments.value(0);
    if (command == u"database")
        return buildDatabase(arguments.mid(1));
    if (command == u"background" && arguments.size() == 2)
        return drawBackground(arguments.at(1));
    if (command == u"icon" && arguments.size() == 4)
        return drawIcon(arguments.at(1), arguments.at(2).toInt(), arguments.at(3));
    if (command == u"encipher" && arguments.size() == 3) {
        // Prints the enciphered result on one line for copying into datakeys.ini.
        std::printf("%s\n", uEncrypt::Encipher(arguments.at(2).toUtf8(), arguments.at(1).toUtf8()).constData());
        return 0;
    }
    return fail(QStringLiteral("usage: database|background|icon|encipher ..."));
}

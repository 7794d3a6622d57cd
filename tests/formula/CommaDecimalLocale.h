#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

// Runs a test with the C library and Qt both set to German, whose decimal separator is ",".
// When the system has no German locale, one is compiled with localedef into a temporary
// folder (LOCPATH); without localedef the test is skipped.
class CommaDecimalLocale : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = std::setlocale(LC_ALL, nullptr);
        if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr && compileLocale())
            std::setlocale(LC_ALL, "de_DE.UTF-8");
        if (std::strcmp(std::localeconv()->decimal_point, ",") != 0)
            GTEST_SKIP() << "no German locale available";
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    void TearDown() override
    {
        std::setlocale(LC_ALL, m_saved.c_str());
        QLocale::setDefault(QLocale::c());
        qunsetenv("LOCPATH");
    }

private:
    bool compileLocale()
    {
        m_folder = std::make_unique<QTemporaryDir>();
        const QString target = m_folder->filePath(QStringLiteral("de_DE.UTF-8"));
        const int exitCode = QProcess::execute(
            QStringLiteral("localedef"),
            {QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"), QStringLiteral("UTF-8"), target});
        if (exitCode != 0)
            return false;
        qputenv("LOCPATH", m_folder->path().toLocal8Bit());
        return true;
    }

    std::string m_saved;
    std::unique_ptr<QTemporaryDir> m_folder;
};

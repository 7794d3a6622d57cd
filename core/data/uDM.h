#pragma once

#include "core/data/DataFileContainer.h"
#include "core/data/SharedWorkingCopies.h"
#include "core/data/SqlStatement.h"
#include "core/data/UserPrompter.h"
#include "core/formula/ScriptEvaluator.h"
#include "core/formula/Parser.h"

#include <QDateTime>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>

// The program's title: its main window's caption. Other windows and message boxes carry captions
// of their own, without it.
inline const QString AppTitle = QStringLiteral("电网技改检修工程预算");

// Process-wide values, set at start, by the settings dialog, the project window and the
// project manager, and read everywhere.
inline QString AppPath;          // program folder, canonical, with a trailing "/"
inline QString AppVersion;       // program version, four numbers joined by points
inline QString UserDataPath;     // per-user folder of working copies, with a trailing "/"
inline QString SysDBFile;        // system database working copy
inline QString InfoDBFile;       // software-information working copy
inline QString HelpFileName;
inline QString DocFileName;
inline QDateTime VersionDate;    // release date of AppVersion
inline QString DefWorkPath;      // default work folder
// Where the user puts files the program looks for (the teaching demo, the compendium): the
// program folder, or for an installed program the visible folder of its files among the user's
// documents; with a trailing "/".
inline QString UserFilesPath;
inline QString DesktopPath;
inline QString UseProvince = QStringLiteral("河南省");
inline QString UseCity = QStringLiteral("郑州市");
inline int PriceDecimals = 2;
inline int AmountDecimals = 0;
inline bool AutoSave = true;
inline QString DefEquipLib = QStringLiteral("2008华中送电装材");
inline QString QuotaLibPath;
inline QString RCJLibFile;
inline QString StdFeeName = QStringLiteral("标准费用");
inline QString CurUserName;

// Fixed lists.
inline const QStringList YSLXItems = {QStringLiteral("估算"), QStringLiteral("概算"), QStringLiteral("预算"),
                                      QStringLiteral("结算")};
inline const QStringList FXMCItems = {QStringLiteral("技改工程"), QStringLiteral("检修工程")};
inline const QStringList GCLXItems = {QStringLiteral("变电工程"), QStringLiteral("架空线路"),
                                      QStringLiteral("电缆线路"), QStringLiteral("通信工程")};

// What the data module shows the user; the windows install message boxes, tests a recorder.
class UserNotifier
{
public:
    virtual ~UserNotifier() = default;
    virtual void showMessage(const QString &text, const QString &caption) = 0;
    virtual void showWait(const QString &text) = 0;
    virtual void closeWait() = 0;
};

// The data module: the connections to the system and software-information databases and the
// services every part of the program uses. One instance, `DM`, lives from the start to the end.
class TDM
{
public:
    explicit TDM(DataPasswords passwords);
    ~TDM();
    TDM(const TDM &) = delete;
    TDM &operator=(const TDM &) = delete;

    // Reads the data-file passwords from the settings file beside the program.
    static std::unique_ptr<TDM> create(const QString &appPath, QString *error);

    // Connections.
    QSqlDatabase acSys() const;
    QSqlDatabase acSoftInfo() const;
    bool OpenSystemDatabase(const QString &workingCopy, QString *error);
    bool OpenSoftInfoDatabase(const QString &workingCopy, QString *error);
    void CloseSystemDatabases();
    QSqlQuery &qrTemp() { return *m_qrTemp; }
    QSqlQuery &qrSoftInfo() { return *m_qrSoftInfo; }

    // Writes the system database's working copy back into "Data/GL.xgl"; false with a reason.
    // A failure leaves a mark naming the program folder, so that the next start packs the
    // working copy before it takes a fresh one and no register change is lost.
    // When the program folder cannot be written, the start has told the user once that nothing
    // of the run is kept: this packs nothing and reports nothing.
    bool SaveSystemDatabase(QString *error);
    static QString UnsavedSystemMark();
    // Whether the program folder can be written, as the start found it.
    void setProgramFolderWritable(bool writable) { m_programFolderWritable = writable; }
    bool programFolderWritable() const { return m_programFolderWritable; }
    // Packs the system database back when it changed since the last pack, so that the register
    // and the open-projects list survive a crash; false with the reason when packing failed.
    bool packSystemDatabaseIfChanged(QString *error);
    // The same for callers that leave the failure to the data module to show.
    void SaveSystemDatabaseIfChanged();

    // Statements, through runStatement. ExecSQL shows a failure and returns false; OpenSql
    // throws DatabaseError.
    bool ExecSQL(const QSqlDatabase &connection, const QString &sql, const QVariantList &values = {});
    void OpenSql(QSqlQuery &query, const QString &sql, const QVariantList &values = {});

    // Cross-database references: a database file attached to a connection under an alias.
    static bool AttachDatabase(const QSqlDatabase &connection, const QString &path, const QString &alias,
                               QString *error);
    static bool DetachDatabase(const QSqlDatabase &connection, const QString &alias, QString *error);
    // Makes the tables of a library database reachable by their names on a connection; a library
    // already linked that has a table of the same name is unlinked first. A "SC" prefix on
    // source (equipment-material libraries) is removed. Throws DatabaseError.
    void LinkTable(const QSqlDatabase &destination, QString source);
    // Unlinks every library linked with LinkTable; failures are shown.
    void DeleteLinkTable(const QSqlDatabase &database);

    // Data-file container and working copies.
    QString DecDataFile(const QString &file, QString *refusal = nullptr) const;
    // The working copy of a data file that readers who only read it share (SharedWorkingCopies);
    // null, with the reason in refusal, when the file cannot be extracted.
    std::shared_ptr<const ExtractedFile> sharedDataFile(const QString &file, QString *refusal = nullptr) const;
    bool EncDataFile(const QString &source, const QString &target, bool move, QString *error = nullptr) const;
    // Kept for callers that restore a database header: an SQLite file must not be touched.
    static void uncrypMDB(const QString &) {}
    static void EncrypMDB(const QString &) {}
    static bool CompactDatabase(const QString &file);
    // Databases carry no password of their own here; the container's password follows the
    // target's kind when packed, so changing it is a compaction.
    static bool ChangeDatabasePassword(const QString &file);
    static QString GetOnlyFile(const QString &path);
    static QString GetTempPathFileName();
    const DataFileContainer &container() const { return m_container; }

    // Version conversion. UpgradeItem converts a project file saved by an older release
    // (throws DatabaseError); UpgradeManageDBA converts the system database onto the current
    // template, shows "转换时出错，请检查！" on failure and returns whether it succeeded.
    void UpgradeItem(const QString &file);
    bool UpgradeManageDBA(bool showWait);

    // Formulas. ConLegaExp writes a typed formula in the script's ASCII operators; MSEval
    // evaluates it with the named values in front ("name=value;..."), showing any error and
    // giving 0 then (a formula refused after a runaway in the same calculation shows nothing
    // more); JSGS evaluates calculator arithmetic (0 on error, shown nowhere). A calculation
    // holds a ScriptEvaluator::CalculationScope on scriptEvaluator() while it runs.
    static QString ConLegaExp(const QString &formula);
    double MSEval(const QString &formula, const QString &namedValues = {});
    ScriptEvaluator &scriptEvaluator() { return m_scriptEvaluator; }
    double JSGS(const QString &expression);
    static double wktRound(double x, int decimals);

    // Number words and pinyin initials. ToBigRMB gives "" for a text that is not an amount.
    static QString ToBigRMB(const QString &amount);
    static QString Num2CNum(double value);
    static QString GetHzPy(const QString &text);

    // Text services.
    static QString Strt(const QString &text, const QString &oldText, const QString &newText);
    static bool IsNum(const QString &text);
    static int GetLastStr(const QString &text, const QString &sub);

    // Paths: "./" (or ".\" from older data) means the program folder.
    static QString XDToZD(const QString &path);
    static QString GetSaveItemPath(const QString &path);
    // A file the user puts where the program looks for it: in the program folder when it is
    // there, else in UserFilesPath, where it is to go.
    static QString UserFile(const QString &name);

    // Files, folders and programs.
    void TraDir(const QString &folder, const QString &mask, bool withExtension);
    QStringList TraDirList;
    static void DelFile(const QString &folder, const QString &mask);
    static bool DelDirectory(const QString &folder);
    // Runs a program with its arguments (never through a shell) and waits until it ends;
    // true when it ran and exited with code 0.
    static bool XQRar(const QString &program, const QStringList &arguments);
    // Starts a program with its arguments without waiting; true when it started.
    static bool AppRunExe(const QString &program, const QStringList &arguments);
    static QString GetFileVerSion(const QString &file);

    // Messages and the wait window.
    void setNotifier(UserNotifier *notifier) { m_notifier = notifier; }
    UserNotifier *notifier() const { return m_notifier; }
    void ShowMessage(const QString &text, const QString &caption = QStringLiteral("提示"));
    void ShowWaite(const QString &message);
    void CloseWaite();

    // Questions to the user; installed at start, before any window asks.
    void setPrompter(UserPrompter *prompter) { m_prompter = prompter; }
    UserPrompter &prompter() const { return *m_prompter; }

    // The main window's tiled background.
    QImage PicClip1;

private:
    bool openConnection(const QString &name, const QString &path, QString *error);
    qint64 systemChangeCount() const;

    DataFileContainer m_container;
    mutable SharedWorkingCopies m_sharedCopies;
    ScriptEvaluator m_scriptEvaluator;
    TMathParser m_mathParser;
    UserNotifier *m_notifier = nullptr;
    UserPrompter *m_prompter = nullptr;
    std::unique_ptr<QSqlQuery> m_qrTemp;
    std::unique_ptr<QSqlQuery> m_qrSoftInfo;
    qint64 m_packedChangeCount = 0;
    bool m_programFolderWritable = true;
    int m_linkCounter = 0;
};

// Shows the wait window for as long as the object lives, also when the work throws.
class WaitScope
{
public:
    WaitScope(TDM &dm, const QString &text)
        : m_dm(dm)
    {
        m_dm.ShowWaite(text);
    }
    ~WaitScope() { m_dm.CloseWaite(); }
    WaitScope(const WaitScope &) = delete;
    WaitScope &operator=(const WaitScope &) = delete;

private:
    TDM &m_dm;
};

// The data module of the running program.
inline TDM *DM = nullptr;

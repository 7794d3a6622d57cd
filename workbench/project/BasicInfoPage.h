#pragma once

#include "workbench/project/ProjectDocument.h"
#include "workbench/project/ProjectInfo.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class GridTableModel;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTableView;
class QTemporaryDir;

// Page 0 of the project window: 工程信息 (header, sub-project fields and parameters),
// 工程描述 (description with templates) and 工程附件 (attachments), on a vertical tab strip.
// Change handlers put the mark 7 on a control's Tag only while Loaded is set.
class BasicInfoPage : public QWidget
{
    Q_OBJECT

public:
    // Shows a file to the user; replaced by tests.
    using Opener = std::function<void(const QString &file)>;
    // Asked before the user's change of the kinds takes effect, with the fields as changed;
    // false puts the boxes back.
    using KindChangeCheck = std::function<bool(const SubProjectFields &changed)>;

    explicit BasicInfoPage(QWidget *parent = nullptr);
    ~BasicInfoPage() override;

    bool Loaded = false;

    // Lists of the boxes: register suggestions by column, libraries, price-adjustment documents.
    void setSuggestions(const QString &column, const QStringList &values);
    // The equipment-material libraries, read now and again each time the box opens.
    void setLibrarySource(std::function<QStringList()> libraries);
    void setPriceAdjustments(const QStringList &documents);

    void setHeader(const HeaderFields &header);
    HeaderFields header() const;
    void setSubProject(const SubProjectFields &fields, const SubProjectParameters &parameters);
    SubProjectFields fields() const;
    SubProjectParameters parameters() const;
    // The node text of the sub-project: kind "-" engineering kind, as shown.
    QString caption() const;

    // Marks of the first set-up of a new project or an added sub-project.
    void markFirstSetup();
    // Clears the change marks: they were acted on, or their sub-project is gone.
    void clearMarks();

    // Focuses what the shown sub-page is for: on 工程信息 the project name of a new project, caret
    // at its end, else the sub-project's kind; the description; the attachment list.
    void focusShownPage(bool newProject);

    // The attachments of a sub-project of an open project.
    void showAttachments(const ProjectDocument *project, int gcid);

    void setOpener(Opener opener) { m_opener = std::move(opener); }
    void setKindChangeCheck(KindChangeCheck check) { m_kindChangeCheck = std::move(check); }

    // The commands of the description and attachment pages.
    void loadTemplate();
    void saveTemplate();
    void importAttachment();
    void viewAttachment();
    void exportAttachment();
    void deleteAttachment();

signals:
    // The kind or the engineering kind changed (also while loading).
    void kindsChanged();
    // The project name was edited.
    void projectNameEdited(const QString &name);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *createInfoPage();
    QWidget *createHeaderGroup();
    QWidget *createFieldsGroup();
    QWidget *createParametersGroup();
    QWidget *createDistancesGroup();
    QWidget *createDescriptionPage();
    QWidget *createAttachmentPage();
    QComboBox *comboBox(const char *name, const QStringList &items, bool editable, int maxLength = 0);
    QLineEdit *lineEdit(const char *name, int maxLength);
    QDoubleSpinBox *numberBox(const char *name, int decimals);
    void connectHandlers();
    void cbFXMCChange();
    void cbGCLXChange();
    bool kindChangeAccepted();
    void mark(QWidget *widget);
    void reloadAttachments();
    void updateAttachmentCommands();
    int currentAttachment() const;
    QString currentAttachmentName() const;
    QString relatedFilesFolder() const;

    QLineEdit *m_edGCPC = nullptr;
    QLineEdit *m_edGCMC = nullptr;
    QLineEdit *m_edGCBH = nullptr;
    QComboBox *m_cbYSLX = nullptr;
    QTabWidget *m_pcJBXX = nullptr;
    QComboBox *m_cbFXMC = nullptr;
    QComboBox *m_cbGCLX = nullptr;
    std::array<QComboBox *, 10> m_people{}; // JSDW, SGDW, BZDW, SJDW, SJFZ, SJZH, SHR, SHZH, BZR, BZZH
    QDateEdit *m_dtpBZRQ = nullptr;
    QComboBox *m_cbSBCLK = nullptr;
    std::function<QStringList()> m_librarySource;
    QLabel *m_lbJSGM = nullptr;
    QDoubleSpinBox *m_neJSGM = nullptr;
    QComboBox *m_cbJGTZ = nullptr;
    QComboBox *m_cbDYDJ = nullptr;
    QComboBox *m_cbDQLB = nullptr;
    QComboBox *m_cbGCLB = nullptr;
    QComboBox *m_cbTSDQ = nullptr;
    std::array<QDoubleSpinBox *, 5> m_haul{};
    std::array<QDoubleSpinBox *, 8> m_terrain{};
    QPlainTextEdit *m_meGCMS = nullptr;
    QTableView *m_ehGCFJ = nullptr;
    GridTableModel *m_attachments = nullptr;

    const ProjectDocument *m_project = nullptr;
    int m_gcid = 0;
    Opener m_opener;
    KindChangeCheck m_kindChangeCheck;
    // The kinds last loaded or accepted, which a refused change returns to.
    QString m_acceptedKind;
    QString m_acceptedEngineering;
    std::unique_ptr<QTemporaryDir> m_viewFolder;
};

#pragma once

// The report designer's document: a template being edited, the chosen memos and band, the
// grid, and every change as an undoable command. No widgets: the designer window draws it and
// turns mouse and keys into these calls.

#include "costing/designer/MemoProperties.h"
#include "costing/reports/ReportTemplate.h"

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QUndoStack>

#include <functional>

namespace designer {

// Where a memo is: its band and its place in the band.
struct MemoPosition {
    int band = -1;
    int memo = -1;
    bool isValid() const { return band >= 0; }
};

enum class Alignment { Left, Right, Top, Bottom, HorizontalCenter, VerticalCenter };
enum class SizeAlike { Width, Height, Both };

class DesignerModel : public QObject
{
    Q_OBJECT

public:
    static constexpr double GridSize = 1.0;        // millimetres
    static constexpr double MinimumMemoSize = 1.0; // millimetres
    static constexpr double MinimumBandHeight = 1.0;
    // The MIME type of memos on the clipboard.
    static QString clipboardMimeType();

    explicit DesignerModel(QObject *parent = nullptr);

    // Starts editing a template; the undo history is emptied and the template counts as saved.
    // Saving keeps the lines of originalText that the edits leave alone; without it the whole
    // template is written in the canonical form.
    void setTemplate(const reports::ReportTemplate &report, const QString &path, const QByteArray &originalText = {});
    // Reads a template file and starts editing it; false, with the file, line and column of the
    // fault in error, when it cannot be read.
    bool openFile(const QString &path, QString *error);
    const reports::ReportTemplate &report() const { return m_report; }
    const QString &path() const { return m_path; }
    bool isModified() const { return !m_undo.isClean(); }
    QUndoStack *undoStack() { return &m_undo; }
    // Writes the template to its path through a temporary file; on failure the file on disk
    // stays as it was and error says why.
    bool save(QString *error);

    // Grid: positions and sizes set by moving and resizing are rounded to it while snapping is on;
    // the arrow keys move by one grid step.
    double gridSize() const { return GridSize; }
    bool snapToGrid() const { return m_snap; }
    void setSnapToGrid(bool snap) { m_snap = snap; }
    double snapped(double millimetres) const;

    // Chosen memos, by name; the first is the one the others align and size to.
    const QStringList &selection() const { return m_selection; }
    void select(const QStringList &names);
    // Adds the memo to the chosen ones, or takes it out when it is chosen.
    void toggleSelected(const QString &name);
    void clearSelection() { select({}); }
    MemoPosition find(const QString &name) const;
    const reports::ReportMemo *memo(const QString &name) const;
    // The band new memos and pasted ones go to: the chosen band, else the first memo's band.
    int currentBand() const;
    void setCurrentBand(int band);

    bool setPage(const reports::PageSetup &page);

    // Bands. Each kind at most once (adding one the template holds fails); a new band goes to its usual place among the others.
    bool addBand(reports::BandKind kind, double height);
    bool removeBand(int band);
    // Moves a band up (-1) or down (+1) in the list.
    bool moveBand(int band, int offset);
    bool setBandHeight(int band, double height);

    // Adds a memo named Memo<n> into the band and chooses it; its name, or empty on failure.
    QString addMemo(int band, const QRectF &rect, const QString &text = {});
    bool renameMemo(const QString &name, const QString &newName, QString *error = nullptr);
    bool deleteSelection();

    // Moves the chosen memos together; with snapping the first one lands on the grid. None
    // goes above or left of its band's corner.
    bool moveSelection(double dx, double dy);
    // Grows or shrinks the chosen memos; with snapping the first one's size lands on the grid.
    bool resizeSelection(double dw, double dh);
    // Sets the rectangle of one memo (a mouse drag), snapped.
    bool setMemoRect(const QString &name, const QRectF &rect);
    bool alignSelection(Alignment alignment);
    bool sizeSelectionAlike(SizeAlike size);

    // Sets a property of every chosen memo; false when nothing is chosen or the value does not
    // fit (nothing changes then).
    bool setSelectionProperty(MemoProperty property, const QVariant &value);

    // The chosen memos as clipboard text; empty when nothing is chosen.
    QByteArray copySelection() const;
    bool cutSelection(QByteArray *copied);
    // Pastes memos into the current band (renamed where the name is taken) and chooses them.
    bool paste(const QByteArray &copied);

signals:
    // The template, the selection or the current band changed.
    void changed();

private:
    friend class SnapshotCommand;
    void apply(const reports::ReportTemplate &report, const QStringList &selection, int band);
    // Pushes the change from the present state to these as one command; merge joins it with
    // the previous command of the same merge id on the same memos (repeated arrow keys).
    bool commit(const QString &description, const reports::ReportTemplate &report, const QStringList &selection,
                int band, int mergeId = -1);
    bool commit(const QString &description, const reports::ReportTemplate &report, int mergeId = -1);
    bool removeSelection(const QString &description);
    // Changes the rectangles of the chosen memos after the first, given the first one's.
    bool editFollowers(const QString &description, const std::function<void(const QRectF &anchor, QRectF &rect)> &edit);
    QString freeName(const QString &wanted, const reports::ReportTemplate &report) const;
    QList<reports::ReportMemo *> selectedMemos(reports::ReportTemplate &report) const;

    reports::ReportTemplate m_report;
    QString m_path;
    QByteArray m_savedText;
    QStringList m_selection;
    int m_band = -1;
    bool m_snap = true;
    QUndoStack m_undo;
};

} // namespace designer

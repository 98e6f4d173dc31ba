#pragma once
// The modal report designer: the tree of pages, bands and objects; adding,
// deleting, moving and resizing text, line and picture objects with the mouse;
// an object's text with a picker of the field names and report functions;
// band heights; page setup; saving back into the template file or cancelling.
#include "report/reportmodel.h"

#include <QDialog>
#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;
class QLabel;
class QPlainTextEdit;
class QListWidget;
class QDoubleSpinBox;
class QSpinBox;
class QCheckBox;
class QComboBox;

namespace rpt {

class ReportDesignerDialog;

// The drawing surface of the designer: the current page's bands stacked with a
// caption strip above each, objects drawn with their raw text.
class DesignCanvas : public QWidget {
    Q_OBJECT
public:
    explicit DesignCanvas(ReportDesignerDialog* owner);
    double scale() const { return m_scale; }               // pixels per mm
    // Top of a band's body on the canvas, in mm from the paper's top.
    double bandTop(int band) const;
    // Canvas rectangle (pixels) of an object.
    QRectF objectRect(int band, int object) const;
    QSize sizeHint() const override;
    void relayout();

signals:
    void changed();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

private:
    ReportDesignerDialog* m_owner;
    double m_scale = 96.0 / 25.4 * 1.5;
    enum class Drag { None, Move, Resize, BandHeight } m_drag = Drag::None;
    double m_startHeight = 0;
    QPointF m_pressPos;
    QRectF m_startRect;
    bool m_moved = false;
    bool m_beyondRange = false;   // the drag was held at the edge of the range
    int hitBand(double yMm) const;
    void paintBandFrame(class QPainter& g, int band);
};

class ReportDesignerDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReportDesignerDialog(QWidget* parent = nullptr);

    // Loads the template; false (with the loader's message) when it is not one of ours or damaged.
    bool openFile(const QString& file, QString* error);
    void setReport(const Report& report, const QString& file);
    bool saved() const { return m_saved; }

    int selectedBand() const { return m_band; }
    int selectedObject() const { return m_object; }
    void select(int band, int object);
    ReportObject* currentObject();
    Band* currentBand();
    Page& page() { return m_report.pages[m_page]; }

    // Editing operations (the toolbar's buttons call these).
    ReportObject* addObject(ObjectKind kind);
    bool deleteSelected();
    // Moving and resizing stop at the range a template may hold (WithinObjectRange):
    // a step past it is refused with a message and false.
    bool moveSelected(double dxMm, double dyMm);
    bool resizeSelected(double dwMm, double dhMm);
    bool setBandHeight(double mm);
    void markModified();

public slots:
    bool save();             // writes back into the template file and closes
    void cancel();           // closes without saving
    void editText();         // the text dialog with the field picker
    void askBandHeight();
    void pageSetup();
    void addText() { addObject(ObjectKind::Text); }
    void addLine() { addObject(ObjectKind::Line); }
    void addPicture();

protected:
    void keyPressEvent(QKeyEvent*) override;
    void closeEvent(QCloseEvent*) override;

private:
    Report m_report;
    QString m_file;
    bool m_saved = false;
    bool m_modified = false;
    bool m_closing = false;
    int m_page = 0;
    int m_band = -1;
    int m_object = -1;
    QTreeWidget* m_tree = nullptr;
    DesignCanvas* m_canvas = nullptr;
    QLabel* m_status = nullptr;
    bool m_syncing = false;
    void rebuildTree();
    void syncTreeSelection();
    void updateStatus();
    QString uniqueName(const QString& prefix) const;
    bool placeSelected(const QRectF& rect);
};

// The text dialog: the object's text with a picker of every field name and the
// two report functions, plus its font size, weight, alignment and format.
class TextEditDialog : public QDialog {
    Q_OBJECT
public:
    explicit TextEditDialog(const ReportObject& object, QWidget* parent = nullptr);
    ReportObject result() const;
    void insertExpression(const QString& expression);
    static QStringList pickerEntries();

private:
    ReportObject m_object;
    QPlainTextEdit* m_text = nullptr;
    QListWidget* m_fields = nullptr;
    QDoubleSpinBox* m_size = nullptr;
    QCheckBox* m_bold = nullptr;
    QCheckBox* m_visible = nullptr;
    QComboBox* m_align = nullptr;
    QComboBox* m_format = nullptr;
};

// Page setup: paper size, orientation, margins, copies and detail rows per page.
class PageSetupDialog : public QDialog {
    Q_OBJECT
public:
    explicit PageSetupDialog(const Page& page, QWidget* parent = nullptr);
    Page result() const;

private:
    Page m_page;
    QDoubleSpinBox *m_w, *m_h, *m_l, *m_t, *m_r, *m_b;
    QSpinBox *m_copies, *m_rows;
    QComboBox* m_orient;
};

}  // namespace rpt

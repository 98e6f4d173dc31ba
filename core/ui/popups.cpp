/*
 * Builds the frameless, always-on-top, rounded blue popups that show one line of bold white text,
 * the progress popup adding a bar below it, and draws the shared icons. setText and showNow size
 * the label to its text and widen the popup around it, cutting the rounded mask again at the new
 * width. showNow paints at once because the caller goes on to block the event loop.
 * CreateSharedPopups and DestroySharedPopups make and remove the three global instances.
 */
#include "core/ui/popups.h"

#include "core/ui/windowids.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QProgressBar>
#include <QRegion>
#include <QScreen>

namespace {
// The popups' size as designed; a text wider than its label widens the popup.
constexpr int kPopupWidth = 350;
constexpr int kPopupHeight = 150;

// The mask is cut from the width, so it is redone on every width change; a wider popup keeping the
// old mask would be clipped at the old width.
void setPopupWidth(QDialog* w, int width)
{
    w->setFixedSize(width, kPopupHeight);
    QPainterPath path;
    path.addRoundedRect(QRectF(0, 0, width, kPopupHeight), 10, 10);
    w->setMask(QRegion(path.toFillPolygon().toPolygon()));
}

void stylePopup(QDialog* w, const QString& caption)
{
    w->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    w->setWindowTitle(caption);
    setPopupWidth(w, kPopupWidth);
    w->setAutoFillBackground(true);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, QColor(78, 124, 181));
    w->setPalette(pal);
    // 234/255 leaves the popup about 92% opaque.
    w->setWindowOpacity(234.0 / 255.0);
}

QLabel* popupLabel(QWidget* parent, const QRect& geometry, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("StaticText1"));
    l->setGeometry(geometry);
    QFont f = l->font();
    f.setBold(true);
    f.setPixelSize(19);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(pal);
    return l;
}

void centreOnScreen(QWidget* w)
{
    // The popup is centred in the available geometry, which leaves out task bars: a 350 x 150
    // popup on an area centred at (960, 520) moves to (785, 445).
    if (QScreen* s = QGuiApplication::primaryScreen())
        w->move(s->availableGeometry().center() - QPoint(w->width() / 2, w->height() / 2));
}

// The label as wide as its text on one line (never narrower than designed),
// and the popup wide enough for it with the same margin on the right as on
// the left; a popup on screen stays centred.
void fitToText(QDialog* popup, QLabel* label, int designedWidth)
{
    // With the label at x 47 and a text needing 300 pixels, the label becomes 300 wide and the
    // popup max(350, 94 + 300) = 394; a short text keeps 236 and 350.
    const int labelWidth = qMax(designedWidth, label->sizeHint().width());
    label->resize(labelWidth, label->height());
    const int width = qMax(kPopupWidth, 2 * label->x() + labelWidth);
    // An unchanged width skips the re-masking and the re-centring.
    if (width == popup->width())
        return;
    setPopupWidth(popup, width);
    if (popup->isVisible())
        centreOnScreen(popup);
}

void paintNow(QWidget* w)
{
    centreOnScreen(w);
    w->show();
    w->raise();
    w->repaint();
    // User input is left out, so clicks and keys wait until the caller's work is done, while the
    // popup's paint events are handled now.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QIcon drawIcon(int size, const QColor& fill, bool round)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(fill.darker(150));
    p.setBrush(fill);
    if (round)
        p.drawEllipse(QRectF(2, 2, size - 4, size - 4));
    else
        p.drawRect(QRectF(2, 3, size - 5, size - 6));
    return QIcon(pm);
}
}

HintPopup::HintPopup(QWidget* parent) : QDialog(parent)
{
    setObjectName(WindowId::HintPopup);
    stylePopup(this, QStringLiteral("提示"));
    textLabel = popupLabel(this, QRect(47, 63, kLabelWidth, 23), defaultText());
}

QString HintPopup::defaultText() { return QStringLiteral("正在加载数据，请稍候......"); }

void HintPopup::setText(const QString& text)
{
    textLabel->setText(text);
    fitToText(this, textLabel, kLabelWidth);
}

void HintPopup::showNow()
{
    fitToText(this, textLabel, kLabelWidth);
    paintNow(this);
}

ProgressPopup::ProgressPopup(QWidget* parent) : QDialog(parent)
{
    setObjectName(WindowId::ProgressPopup);
    stylePopup(this, QStringLiteral("处理中......请耐心等待"));
    textLabel = popupLabel(this, QRect(48, 47, kLabelWidth, 23), defaultText());
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("ProgressBar1"));
    progressBar->setGeometry(2, 70, 346, 17);
    progressBar->setTextVisible(false);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
}

QString ProgressPopup::defaultText() { return QStringLiteral("正在处理数据，请稍候......"); }

void ProgressPopup::setText(const QString& text)
{
    textLabel->setText(text);
    fitText();
}

void ProgressPopup::fitText()
{
    fitToText(this, textLabel, kLabelWidth);
    // The bar keeps a 2-pixel margin on each side: 346 wide at the designed 350, 390 at 394.
    progressBar->resize(width() - 4, progressBar->height());
}

void ProgressPopup::showNow()
{
    fitText();
    paintNow(this);
}

void ProgressPopup::start(int rows)
{
    // A negative count becomes 0; a range of 0 to 0 makes QProgressBar show a busy indicator
    // instead of a fill.
    progressBar->setRange(0, qMax(rows, 0));
    progressBar->setValue(0);
}

void ProgressPopup::step()
{
    const int v = progressBar->value() + 1;
    progressBar->setValue(v);
    // Repaint about every percent, not every row.
    const int every = qMax(1, progressBar->maximum() / 100);
    if (isVisible() && v % every == 0)
        progressBar->repaint();
}

void ProgressPopup::finish()
{
    hide();
    // Only the value is reset; the range stays until the next start.
    progressBar->setValue(0);
}

SharedImageLists::SharedImageLists(QObject* parent) : QObject(parent)
{
    setObjectName(WindowId::SharedImages);
    // The icons are drawn rather than loaded, and their order is the index the lists use.
    ImgTree = {drawIcon(16, QColor(240, 200, 80), false), drawIcon(16, QColor(90, 150, 230), false)};
    ReceiptStateIcons = {drawIcon(20, QColor(80, 180, 80), true), drawIcon(20, QColor(230, 160, 40), true),
                     drawIcon(20, QColor(200, 60, 60), true)};
}

void CreateSharedPopups()
{
    // Each instance is made only while its pointer is null, so a second call adds nothing; the
    // image lists belong to qApp, while the popups have no parent.
    if (!AppImageLists)
        AppImageLists = new SharedImageLists(qApp);
    if (!AppWaitPopup)
        AppWaitPopup = new HintPopup();
    if (!AppProgressPopup)
        AppProgressPopup = new ProgressPopup();
}

void DestroySharedPopups()
{
    // Each pointer is nulled after delete, so the globals read as absent again, as before
    // start-up, and CreateSharedPopups can make them anew.
    delete AppProgressPopup;
    AppProgressPopup = nullptr;
    delete AppWaitPopup;
    AppWaitPopup = nullptr;
    delete AppImageLists;
    AppImageLists = nullptr;
}

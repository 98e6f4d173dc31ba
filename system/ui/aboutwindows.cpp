/*
 * Builds the About dialog and the version-history window. The dialog stacks a painted gradient
 * banner above five labels: publisher, version, phone, email and website. The email and website
 * labels are rich-text links whose clicks go to Ui().openExternal. The history window shows
 * VersionHistoryText as plain text, colours the spans VersionHistorySpans reports, and makes the
 * web and mail addresses a regular expression finds into clickable anchors. Escape closes the
 * window's host.
 */
#include "system/ui/aboutwindows.h"

#include "core/globals.h"
#include "core/services.h"
#include "core/ui/smallui.h"
#include "core/ui/windowids.h"
#include "system/about.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpression>
#include <QShortcut>
#include <QTextBrowser>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QVBoxLayout>

namespace {
QPixmap banner()
{
    // The pixmap is 534×190, the same as the label's fixed size, so setScaledContents has nothing
    // to stretch.
    QPixmap pm(534, 190);
    QPainter p(&pm);
    QLinearGradient g(0, 0, 534, 190);
    g.setColorAt(0, QColor(0, 92, 170));
    g.setColorAt(1, QColor(0, 160, 210));
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPixelSize(30);
    f.setBold(true);
    p.setFont(f);
    // Cutting 30 px off the bottom puts the centred title above the middle; the subtitle below is
    // pushed down by the 70 px top inset.
    p.drawText(pm.rect().adjusted(24, 0, -24, -30), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(kAppTitle));
    f.setPixelSize(15);
    f.setBold(false);
    p.setFont(f);
    p.drawText(pm.rect().adjusted(26, 70, -24, 0), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("收费 · 收据 · 提醒"));
    return pm;
}

QLabel* line(QWidget* parent, const char* name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    // The side margins indent the text, since the dialog's layout has no left or right margin.
    l->setContentsMargins(20, 0, 20, 0);
    return l;
}

QString link(const QString& caption, const QString& href, const QString& text)
{
    // The href and the text are HTML-escaped, so quotes or ampersands in the publisher data cannot
    // break the anchor; the caption is inserted as given.
    return caption + QStringLiteral("<a href=\"") + href.toHtmlEscaped()
        + QStringLiteral("\" style=\"color: blue; text-decoration: underline;\">") + text.toHtmlEscaped() + QStringLiteral("</a>");
}
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::fromLatin1(WindowId::About));
    setWindowTitle(QStringLiteral("关于..."));
    setFixedSize(534, 355);
    // A white background needs both autoFillBackground and the changed palette; without the former
    // the palette's Window colour is not painted.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 12);
    bannerImage = new QLabel(this);
    bannerImage->setObjectName(QStringLiteral("Image1"));
    bannerImage->setPixmap(banner());
    bannerImage->setScaledContents(true);
    bannerImage->setFixedSize(534, 190);
    layout->addWidget(bannerImage);
    publisherLabel = line(this, "Label1", QString::fromUtf8(Publisher::Name));
    QFont bold = publisherLabel->font();
    bold.setBold(true);
    publisherLabel->setFont(bold);
    versionLabel = line(this, "Label2", QStringLiteral("版本：") + VersionLabel(ProgramFileVersion(), BuildNumber));
    phoneLabel = line(this, "Label3", QStringLiteral("联系电话：") + QString::fromUtf8(Publisher::Phone));
    const QString email = QString::fromUtf8(Publisher::Email);
    const QString site = QString::fromUtf8(Publisher::Website);
    emailLabel = line(this, "Label4", link(QStringLiteral("Email："), QStringLiteral("mailto:") + email, email));
    websiteLabel = line(this, "Label5", link(QStringLiteral("官方网站："), site, site));
    websiteLabel->setToolTip(QStringLiteral("访问官方网站"));
    websiteLabel->setCursor(Qt::PointingHandCursor);
    for (QLabel* l : {emailLabel, websiteLabel}) {
        l->setTextFormat(Qt::RichText);
        // Without LinksAccessibleByMouse a click on the anchor would not emit linkActivated.
        l->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        connect(l, &QLabel::linkActivated, this, [](const QString& href) { Ui().openExternal(href); });
    }
    for (QLabel* l : {publisherLabel, versionLabel, phoneLabel, emailLabel, websiteLabel})
        layout->addWidget(l);
    layout->addStretch(1);
}

VersionHistoryWindow::VersionHistoryWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QString::fromLatin1(WindowId::UpdateLog));
    setWindowTitle(QStringLiteral("升级日志"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    historyText = new QTextBrowser(this);
    historyText->setObjectName(QStringLiteral("RichEdit1"));
    historyText->setFrameShape(QFrame::NoFrame);
    // The browser does not follow links itself; anchorClicked below hands them to the platform
    // instead.
    historyText->setOpenLinks(false);
    historyText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(historyText);

    const QString text = VersionHistoryText();
    historyText->setPlainText(text);
    QTextCursor c(historyText->document());
    // One cursor serves every span. mergeCharFormat keeps earlier attributes, so where an address
    // lies inside a bold span it stays bold while becoming a link.
    auto paint = [&](int start, int length, const QTextCharFormat& f) {
        c.setPosition(start);
        c.setPosition(start + length, QTextCursor::KeepAnchor);
        c.mergeCharFormat(f);
    };
    for (const HistorySpan& s : VersionHistorySpans(text)) {
        QTextCharFormat f;
        if (s.kind == HistorySpan::Contacts) {
            f.setForeground(QColor(0, 128, 0));
        } else {
            // Headings are red and bold, other non-contact spans dark red and bold, and contacts
            // green with normal weight.
            f.setForeground(s.kind == HistorySpan::Heading ? QColor(Qt::red) : QColor(128, 0, 0));
            f.setFontWeight(QFont::Bold);
        }
        paint(s.start, s.length, f);
    }
    // Web and mail addresses are links.
    static const QRegularExpression address(QStringLiteral(R"((https?://[^\s，。；]+)|([\w.+-]+@[\w-]+\.[\w.-]+))"));
    for (auto it = address.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        QTextCharFormat f;
        f.setAnchor(true);
        // A mail match gets a "mailto:" href; a web match is used as written.
        f.setAnchorHref(m.captured(1).isEmpty() ? QStringLiteral("mailto:") + m.captured(2) : m.captured(1));
        f.setForeground(Qt::blue);
        f.setFontUnderline(true);
        // The match positions are taken in text, the same string given to setPlainText.
        paint(int(m.capturedStart()), int(m.capturedLength()), f);
    }
    connect(historyText, &QTextBrowser::anchorClicked, this, [](const QUrl& url) { Ui().openExternal(url.toString()); });
    // After the formatting, the cursor goes back to the start so the window opens at the top.
    historyText->moveCursor(QTextCursor::Start);

    auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // This context lets Escape work while the text browser, a child, has the focus.
    esc->setContext(Qt::WidgetWithChildrenShortcut);
    connect(esc, &QShortcut::activated, this, [this] { CloseHostWindow(this); });
}

// Turns the user manual (Markdown with pictures) into a PDF with Qt's own Markdown reader and PDF
// writer. Usage: zelcanconfig-manual MANUAL.md OUTPUT.PDF
#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

#include <cmath>
#include <cstdio>

namespace {

constexpr int kDotsPerInch = 96;
constexpr qreal kBodyPointSize = 10.0;
constexpr qreal kChapterStartLimit = 0.75;
constexpr qreal kChapterSpace = 14.0;

// Pictures are shown at their own size, but never wider than the text column.
void FitImages(QTextDocument& document, qreal textWidth)
{
    QTextCursor cursor(&document);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment) {
            QTextImageFormat format = fragment.fragment().charFormat().toImageFormat();
            if (!format.isValid())
                continue;
            const QImage image = document.resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
            if (image.isNull() || image.width() <= textWidth)
                continue;
            format.setWidth(textWidth);
            format.setHeight(image.height() * textWidth / image.width());
            cursor.setPosition(fragment.fragment().position());
            cursor.setPosition(fragment.fragment().position() + fragment.fragment().length(), QTextCursor::KeepAnchor);
            cursor.setCharFormat(format);
        }
    }
}

// Chapters stand apart from the text before them; one that would start in the last quarter of a
// page starts on the next one.
void FormatChapters(QTextDocument& document)
{
    const qreal pageHeight = document.pageSize().height();
    QTextCursor cursor(&document);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().headingLevel() != 2)
            continue;
        QTextBlockFormat format = block.blockFormat();
        format.setTopMargin(kChapterSpace);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
        document.markContentsDirty(block.position(), document.characterCount() - block.position());
        const qreal top = document.documentLayout()->blockBoundingRect(block).top();
        if (std::fmod(top, pageHeight) < pageHeight * kChapterStartLimit)
            continue;
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        cursor.setBlockFormat(format);
        // The layout does not follow a format change on its own; the next chapter's place needs it.
        document.markContentsDirty(block.position(), document.characterCount() - block.position());
    }
}

// Tables with room in their cells, single rules, and their heading row again on every page.
void FormatTables(QTextDocument& document)
{
    for (QTextFrame* frame : document.rootFrame()->childFrames()) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (table == nullptr)
            continue;
        QTextTableFormat format = table->format();
        format.setHeaderRowCount(1);
        format.setCellPadding(3);
        format.setCellSpacing(0);
        format.setBorderCollapse(true);
        format.setBorderBrush(Qt::gray);
        table->setFormat(format);
    }
}

bool LoadManual(QTextDocument& document, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    document.setBaseUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    document.setMarkdown(QString::fromUtf8(file.readAll()));
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "Usage: zelcanconfig-manual MANUAL.md OUTPUT.PDF\n");
        return 2;
    }
    QTextDocument document;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(kBodyPointSize);
    document.setDefaultFont(font);
    if (!LoadManual(document, QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "zelcanconfig-manual: cannot read %s\n", argv[1]);
        return 3;
    }

    QPdfWriter writer(QString::fromLocal8Bit(argv[2]));
    writer.setResolution(kDotsPerInch);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 18, 20, 18),
                                     QPageLayout::Millimeter));
    writer.setTitle(QStringLiteral("ZelCanConfig User Manual"));
    writer.setCreator(QStringLiteral("zelcanconfig-manual"));
    const QRect page = writer.pageLayout().paintRectPixels(kDotsPerInch);
    document.setPageSize(page.size());
    FitImages(document, document.textWidth() - 2 * document.documentMargin());
    FormatTables(document);
    FormatChapters(document);
    document.print(&writer);
    return QFileInfo(QString::fromLocal8Bit(argv[2])).size() > 0 ? 0 : 3;
}

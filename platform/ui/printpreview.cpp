/*
 * Wraps Qt's preview widget so that each page request runs a stored document routine on a fresh
 * device drawing on the view's printer. The constructor builds the view on the owning device's
 * printer and routes paintRequested to paintPages; SetDocument only stores the routine.
 * UpdatePreview repaints the view and then rethrows any exception that paintPages caught and kept
 * in m_failure.
 */
#include "platform/ui/printpreview.h"

#include "platform/runtime/runtimeerror.h"

#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QVBoxLayout>

namespace ui {

PrintPreview::PrintPreview(PrinterDevice& printer, QWidget* parent) : QWidget(parent), m_printer(printer)
{
    // Only a device that owns its printer is accepted; one drawing on a borrowed surface is
    // refused.
    if (printer.m_borrowed)
        throw RuntimeError(vbErr::InvalidProcedureCall, QStringLiteral("A preview needs a device with a printer of its own"),
                           QStringLiteral("Printer"));
    m_view = new QPrintPreviewWidget(&printer.printer(), this);
    m_view->setObjectName(QStringLiteral("previewPages"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    connect(m_view, &QPrintPreviewWidget::paintRequested, this, &PrintPreview::paintPages);
    // Drawn once now, with no document, so that the view never draws on its
    // own when first shown: every drawing goes through UpdatePreview, where
    // an error can reach the caller instead of Qt's event loop.
    m_view->updatePreview();
}

PrintPreview::~PrintPreview() = default;

void PrintPreview::SetDocument(PrinterDevice::Document document, PageCounting counting)
{
    m_document = std::move(document);
    m_counting = counting;
}

void PrintPreview::paintPages(QPrinter* printer)
{
    if (!m_document || !printer)
        return;
    try {
        PrinterDevice pages(*printer);
        // The page device starts from the owner's state through copyStateFrom.
        pages.copyStateFrom(m_printer);
        pages.PrintDocument(m_document, m_counting);
    } catch (...) {
        m_failure = std::current_exception();
    }
}

void PrintPreview::UpdatePreview()
{
    // Cleared first, so only a failure from this drawing is rethrown.
    m_failure = nullptr;
    m_view->updatePreview();
    emit previewChanged();
    // Rethrown after the signal, so listeners still see the pages drawn before the error; exchange
    // leaves m_failure empty for the next call.
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
}

int PrintPreview::PageCount() const
{
    return m_view->pageCount();
}

int PrintPreview::CurrentPage() const
{
    return m_view->currentPage();
}

void PrintPreview::SetCurrentPage(int page)
{
    m_view->setCurrentPage(page);
}

void PrintPreview::ZoomIn()
{
    m_view->zoomIn();
}

void PrintPreview::ZoomOut()
{
    m_view->zoomOut();
}

void PrintPreview::FitToWidth()
{
    m_view->fitToWidth();
}

void PrintPreview::FitInView()
{
    m_view->fitInView();
}

}  // namespace ui

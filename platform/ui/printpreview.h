#pragma once

// The print preview: a document routine drawn page by page, on the paper and
// resolution of a printer, into a scrollable view of the pages. The preview
// windows put it where their page mock-up stands and give it the same
// routine they print with, so what the worker sees is what prints.

#include "platform/ui/printer.h"

#include <QWidget>

#include <exception>

class QPrintPreviewWidget;
class QPrinter;

namespace ui {

class PrintPreview : public QWidget {
    Q_OBJECT

public:
    // Previews on the page set-up of a device that owns its printer (the
    // process-wide Printer unless a window keeps its own); the device must
    // outlive the preview. Any other device is error 5.
    explicit PrintPreview(PrinterDevice& printer = ::Printer, QWidget* parent = nullptr);
    ~PrintPreview() override;

    // The routine that draws the pages; nothing is drawn until UpdatePreview.
    void SetDocument(PrinterDevice::Document document, PageCounting counting = PageCounting::None);
    // Draws the document again on the printer's current paper and
    // orientation. An error of the document goes on to the caller; the pages
    // drawn before it stay shown.
    void UpdatePreview();

    int PageCount() const;
    // The page shown at the top of the view, from 1.
    int CurrentPage() const;
    void SetCurrentPage(int page);
    void ZoomIn();
    void ZoomOut();
    void FitToWidth();
    void FitInView();

signals:
    // After every drawing of the document.
    void previewChanged();

private:
    void paintPages(QPrinter* printer);

    PrinterDevice& m_printer;
    QPrintPreviewWidget* m_view = nullptr;
    PrinterDevice::Document m_document;
    PageCounting m_counting = PageCounting::None;
    std::exception_ptr m_failure;
};

}  // namespace ui

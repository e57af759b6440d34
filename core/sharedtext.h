#pragma once

// CSharedString: one text in named shared memory, through which two processes
// of the workstation hand texts to each other (one writes item, the other
// polls it). The block holds 65,535 bytes:
//
//   offset 0  the length field, signed 32-bit, low byte first
//   offset 4  the text in the ANSI code page, in a room of twice the length
//             field; one zero byte follows the text when it is shorter
//
// The length field is the text's length in characters; only a text whose
// code-page form is longer than two bytes a character (none of the code page's
// double-byte texts is) gets the half of its byte count, rounded up, so that
// its room holds it whole. A text has at most 32,765 characters.
//
// Nothing guards the block: a writer stores the length before the text, so a
// reader in another process may see a new length with old bytes; the two
// sides agree by polling. Every read and write stays inside the block,
// whatever length field another process left in it.

#include <QString>

#include <memory>

class QSharedMemory;

class CSharedString {
public:
    static constexpr qint32 MappingSize = 65535;
    static constexpr qint32 MaxTextLength = (MappingSize - 4) / 2;

    CSharedString();
    // Releases the view; the block lives on while another handle holds it.
    ~CSharedString();
    CSharedString(const CSharedString&) = delete;
    CSharedString& operator=(const CSharedString&) = delete;

    // Creates the block of this name, or opens it when it exists (its text is
    // kept); a new block holds the empty text. An empty name raises
    // vbObjectError + 160; a block the system refuses raises vbObjectError +
    // the Windows code that stands for the failure, and leaves the object
    // without a block. A second Create replaces the block the object held.
    void Create(const QString& name);

    // The shared text, cut before its first zero character. Raises 13 before
    // Create.
    QString item() const;
    // Stores the text, clamped to the longest run of whole characters that
    // fits. Raises 13 before Create.
    void setItem(const QString& text);

    // The key of the shared memory behind a name: every process and handle
    // that passes the same name to Create meets in one block, and a name used
    // by nobody else (a test's own, say) meets no one.
    static QString MemoryKey(const QString& name);

private:
    [[noreturn]] static void RaiseSharedStringError(qint32 number);
    // The usable size of the view: the block's size, at most MappingSize.
    qsizetype capacity() const;

    std::unique_ptr<QSharedMemory> m_memory;  // empty until Create succeeds
};

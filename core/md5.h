#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QCryptographicHash>
#include <QString>

#include <array>

// MD5 message digests (RFC 1321), written as 32 upper-case hexadecimal
// digits: the digest's bytes in order, each as two digits. Two classes, which
// differ only in how a text becomes bytes:
//   clsMD5     one byte per character, the character's single-byte code in
//              the workstation's code page (GB18030). A text with a character
//              whose code takes more than one byte is not digested at all.
//   clsMD5Chi  the text's code-page form, so a Chinese character gives its
//              two bytes (a character beyond GBK its four).
// In both, a character the code page cannot hold (a lone UTF-16 surrogate)
// stands as the code page's default character "?".
//
// Both take messages of any length; digests of texts and files agree with
// md5sum over the same bytes.
//
// Built by hand a digest runs MD5Init, MD5Update any number of times,
// MD5Final, GetValues; every digest member runs that order itself, so one
// object serves any number of digests one after another.
//
// The state words A to D are the registers: zero in a new object, RFC 1321's
// initial values after MD5Init, the digest's four words (read low byte first)
// after MD5Final. Between MD5Update and MD5Final they keep the values of
// MD5Init: the chaining value of a half-digested message is not shown.

// The message and state words behind both classes.
class Md5Message {
public:
    void Init();
    // Error 5 for a negative length, 9 for one beyond the buffer.
    void Update(qint32 length, const QByteArray& buffer);
    void Update(QByteArrayView bytes);
    void Final();
    QString Values() const;
    qint32 Word(int index) const { return m_words[static_cast<std::size_t>(index)]; }

    // The file's bytes, from MD5Init to GetValues. The path may be written as
    // the system writes paths ("\" and any letter case). Raises run-time
    // error 53 for a missing file, 75 for one that cannot be opened (a folder,
    // no permission) and 57 when reading fails.
    QString DigestFile(const QString& path);

private:
    QCryptographicHash m_hash{QCryptographicHash::Md5};
    std::array<qint32, 4> m_words{};
};

// What both classes show of the digest being made: the registers and the
// steps of a digest built by hand.
class Md5Registers {
public:
    // The state words as signed decimal text: a word above 2,147,483,647
    // unsigned shows as a negative number.
    QString RegisterA() const;
    QString RegisterB() const;
    QString RegisterC() const;
    QString RegisterD() const;

    QString GetValues() const;
    void MD5Init();
    void MD5Final();
    // Takes bytes 0 to InputLen - 1 of InputBuffer into the message.
    // Error 5 for a negative InputLen, 9 for one beyond the buffer.
    void MD5Update(qint32 InputLen, const QByteArray& InputBuffer);
    // value rotated left by Bits mod 32 positions; the remainder keeps the
    // sign of Bits, and one of 0 or below leaves value as it is (so Bits -1
    // is no right rotation).
    static qint32 LongLeftRotate(qint32 value, qint32 Bits);

protected:
    Md5Message m_message;
};

class clsMD5 : public Md5Registers {
public:
    // Raises the file errors of Md5Message::DigestFile.
    QString DigestFileToHexStr(const QString& InFile);
    // The digest of the text taken one byte per character; the text itself,
    // unchanged, when a character's code-page code takes more than one byte
    // (any Chinese character). Never raises.
    QString DigestStrToHexStr(const QString& SourceString);
};

class clsMD5Chi : public Md5Registers {
public:
    // The digest of the text's code-page bytes.
    QString Md5_String_Calc(const QString& SourceString);
    // The digest of the file's bytes, or "" on any failure.
    QString Md5_File_Calc(const QString& InFile);
};

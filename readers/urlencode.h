#pragma once

// The query encoding of the union card service's requests (and of the fine
// upload to it): the text's bytes in the workstation's code page; ASCII
// digits and letters as they are, a blank as "+", every other byte as "%"
// and two upper-case hexadecimal digits. "" for "".

#include <QString>

QString UrlEncodeAnsi(const QString& text);

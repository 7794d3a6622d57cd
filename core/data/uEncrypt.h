#pragma once

#include <QByteArray>

// The string cipher with which the program keeps its data-file passwords: a running sum of
// the text bytes mixed with a repeating key, written as upper-case hexadecimal digits and
// shuffled. It hides the values from a casual look, nothing more.
namespace uEncrypt {

// Enciphers text with a seed (0..255) drawn by the caller; 2 + 2n hex digits.
QByteArray Encipher(const QByteArray &text, const QByteArray &key, quint8 seed);

// Enciphers text with a random seed.
QByteArray Encipher(const QByteArray &text, const QByteArray &key);

// Deciphers hex digits made by Encipher; empty for fewer than three digits.
QByteArray Decipher(const QByteArray &hex, const QByteArray &key);

} // namespace uEncrypt

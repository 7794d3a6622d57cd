/*
 * Encipher keeps a running value seeded with a byte. Each text byte is added to it modulo 255, and
 * the sum is XORed with the key byte of that index. The seed and each running value are written as
 * two hex digits. The first ten digits and the rest are each reversed, then swapped. Decipher
 * undoes the shuffle and recovers each byte from consecutive running values.
 */
#include "core/data/uEncrypt.h"

#include <QRandomGenerator>
#include <QStringBuilder>

#include <algorithm>

namespace uEncrypt {
namespace {

constexpr qsizetype HeadDigits = 10;

QByteArray reversed(QByteArray text)
{
    std::reverse(text.begin(), text.end());
    return text;
}

QByteArray hexByte(int value)
{
    return QByteArray::number(value, 16).rightJustified(2, '0').toUpper();
}

quint8 keyByte(const QByteArray &key, qsizetype index)
{
    return key.isEmpty() ? 0 : static_cast<quint8>(key.at(index % key.size()));
}

} // namespace

QByteArray Encipher(const QByteArray &text, const QByteArray &key, quint8 seed)
{
    int a = seed;
    QByteArray digits = hexByte(a);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int b = static_cast<quint8>(text.at(i));
        a = ((a + b) % 255) ^ keyByte(key, i);
        digits += hexByte(a);
    }
    const QByteArray head = digits.left(HeadDigits);
    const QByteArray rest = digits.mid(HeadDigits);
    // Seed 0x12, text "A" (0x41), empty key: the digits are "1253", there is no rest, and the
    // result is "3521".
    return reversed(rest) + reversed(head);
}

QByteArray Encipher(const QByteArray &text, const QByteArray &key)
{
    return Encipher(text, key, static_cast<quint8>(QRandomGenerator::system()->bounded(256)));
}

QByteArray Decipher(const QByteArray &hex, const QByteArray &key)
{
    if (hex.size() < 3)
        return {};
    // When there are fewer than ten digits, all of them were head, so the whole text is one
    // reversed run.
    const qsizetype headSize = std::min(HeadDigits, hex.size());
    const QByteArray digits = reversed(hex.right(headSize)) + reversed(hex.left(hex.size() - headSize));
    bool ok = false;
    int a = digits.left(2).toInt(&ok, 16);
    if (!ok)
        return {};
    QByteArray text;
    for (qsizetype pos = 2, i = 0; pos + 1 < digits.size(); pos += 2, ++i) {
        const int p = digits.mid(pos, 2).toInt(&ok, 16);
        if (!ok)
            return {};
        const int c = p ^ keyByte(key, i);
        text += static_cast<char>(a < c ? c - a : c - a + 255);
        a = p;
    }
    return text;
}

} // namespace uEncrypt

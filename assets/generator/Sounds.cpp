/*
 * Synthesises two short button sounds in memory and returns each as a complete wave file. Ping
 * computes samples as doubles, and Wave puts the header in front and converts them to 16-bit
 * integers. All header numbers are written little-endian, as the format demands, whatever the
 * machine's byte order.
 */
#include "assets/generator/Sounds.h"

#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int SampleRate = 22050;

void Append16(QByteArray &out, quint16 value)
{
    const quint16 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&le), 2);
}

void Append32(QByteArray &out, quint32 value)
{
    const quint32 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char *>(&le), 4);
}

QByteArray Wave(const std::vector<double> &samples)
{
    const quint32 dataBytes = quint32(samples.size() * 2);
    QByteArray out;
    out.append("RIFF");
    // The size after this field: 4 for "WAVE", 24 for the format chunk, 8 for the data chunk's
    // header, then the samples. OverSound has int(0.045 * 22050) = 992 samples, so 1984 data bytes
    // and 2020 here.
    Append32(out, 36 + dataBytes);
    out.append("WAVEfmt ");
    Append32(out, 16);
    Append16(out, 1); // PCM
    Append16(out, 1); // mono
    Append32(out, SampleRate);
    Append32(out, SampleRate * 2);
    Append16(out, 2);
    Append16(out, 16);
    out.append("data");
    Append32(out, dataBytes);
    for (const double sample : samples)
        Append16(out, quint16(qint16(std::lround(std::clamp(sample, -1.0, 1.0) * 32767.0))));
    return out;
}

// A sum of decaying partials with a few samples of fade-in, so the start does not pop.
std::vector<double> Ping(double seconds, double volume, double decay,
                         std::initializer_list<std::pair<double, double>> partials)
{
    const int count = int(seconds * SampleRate);
    std::vector<double> samples(count);
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / SampleRate;
        double value = 0;
        for (const auto &[frequency, weight] : partials)
            value += weight * std::sin(2 * std::numbers::pi * frequency * t);
        const double attack = std::min(1.0, i / 24.0);
        // Falls to exactly 0 at the last sample, so the end does not click either.
        const double tail = std::min(1.0, double(count - 1 - i) / 64.0);
        samples[i] = volume * attack * tail * std::exp(-t * decay) * value;
    }
    return samples;
}

} // namespace

// A soft, high tick for the mouse passing over a button.
QByteArray OverSound()
{
    // The weights add up to 1, so the volume is the upper limit of the amplitude.
    return Wave(Ping(0.045, 0.10, 110.0, {{2600.0, 0.7}, {3900.0, 0.3}}));
}

// A rounder, slightly louder click for a press.
QByteArray ClickSound()
{
    return Wave(Ping(0.08, 0.16, 70.0, {{1150.0, 0.6}, {1750.0, 0.3}, {3400.0, 0.1}}));
}

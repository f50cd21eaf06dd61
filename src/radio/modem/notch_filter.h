#pragma once
// Narrow notches that take out carriers (and tuners' whistles) before anything else sees
// the audio.

#include <vector>

namespace zel::modem {

class NotchBank {
  public:
    explicit NotchBank(double sampleRate) : sampleRate_(sampleRate) {}
    // Returns the index of the new notch.
    int add(double frequencyHz);
    // -1 removes every notch; an index out of range is ignored.
    void remove(int index);
    const std::vector<double>& frequencies() const { return frequencies_; }
    void process(float* samples, std::size_t count);

  private:
    struct Section {
        float b0, b1, b2, a1, a2;
        float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    };
    double sampleRate_;
    std::vector<double> frequencies_;
    std::vector<Section> sections_;
};

} // namespace zel::modem

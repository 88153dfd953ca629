// The movie writer module's entry, looked up by PZRecordingWriter: the
// engine's writer over the FFmpeg one.
#include "ModuleEntries/MovieWriterEntries.h"
#include "ModuleBodies/MovieWriter/MovieWriter.h"
#include "Modules/PZRecordingWriter.h"

namespace {
// Adapts PZRecordingWriter's virtual interface to a MovieWriter: each call passes straight through
// with its arguments and result unchanged, apart from the sample format. The call order and
// threading rules of the interface therefore apply to the wrapped writer as they stand.
class ModuleWriter final : public PZRecordingWriter {
public:
    bool open(const QString& path, QString* error) override { return m_writer.open(path, error); }
    bool addVideo(int width, int height, qint64 bitRate, int keyFrameInterval, QString* error) override
    {
        return m_writer.addVideo(width, height, bitRate, keyFrameInterval, error);
    }
    // The two SampleFormat enums are separate types, so the value is translated by name rather
    // than cast. Whatever is not Float goes on as Int16.
    bool addAudio(int sampleRate, int channels, SampleFormat format, QString* error) override
    {
        return m_writer.addAudio(sampleRate, channels,
                                 format == SampleFormat::Float ? MovieWriter::SampleFormat::Float
                                                               : MovieWriter::SampleFormat::Int16,
                                 error);
    }
    void setSizeLimit(qint64 bytes) override { m_writer.setSizeLimit(bytes); }
    bool start(QString* error) override { return m_writer.start(error); }
    QString lastError() const override { return m_writer.lastError(); }
    bool isFull() const override { return m_writer.isFull(); }
    bool isDiskFull() const override { return m_writer.isDiskFull(); }
    // Sound is placed in microseconds, while padAudioTo() and appendVideo() count milliseconds:
    // 1.5 s is 1500000 here and 1500 there.
    bool appendAudioAt(const void* samples, int frames, qint64 microseconds) override
    {
        return m_writer.appendAudioAt(samples, frames, microseconds);
    }
    void padAudioTo(qint64 milliseconds) override { m_writer.padAudioTo(milliseconds); }
    bool appendVideo(const QImage& image, qint64 milliseconds) override
    {
        return m_writer.appendVideo(image, milliseconds);
    }
    bool finish() override { return m_writer.finish(); }
    void discard() override { m_writer.discard(); }

private:
    MovieWriter m_writer;
};
}  // namespace

extern "C" {
// Keeps no hold on the new writer: PZRecordingWriter::create() puts it in a unique_ptr, which
// deletes it through the base's virtual destructor.
PZRecordingWriter* ravelo_moviewriter_create()
{
    return new ModuleWriter;
}
}

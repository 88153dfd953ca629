#pragma once
// The movie writer module's entry, looked up by PZRecordingWriter.
class PZRecordingWriter;

inline constexpr char kMovieWriterModule[] = "ravelo-moviewriter";

extern "C" {
PZRecordingWriter* ravelo_moviewriter_create();
}

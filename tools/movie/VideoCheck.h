// The finished video, read back before it is renamed into place: an encoder can exit 0 and still leave
// a file that players refuse (a missing index after a full disk) or that lacks frames. ffprobe counts
// the packets of every stream (one H.264 packet a frame) without decoding them.
#pragma once

#include <string>

// True when `path` holds exactly one video stream of `frames` frames and, if `audio`, an audio stream
// as long as the pictures at `framesPerSecond`; otherwise false with the reason (ffprobe's own error
// line when it refuses the file).
bool checkVideo(const std::string& path, long frames, bool audio, std::string& why, double framesPerSecond);

// The music's length as it decodes (the end of its last audio packet), before anything is rendered:
// a file cut short still declares its whole length in a header, and ffmpeg would otherwise end the
// movie's sound where the file ends. False, with the reason naming the file, when ffprobe cannot
// read it, it holds no audio, or it ends before the length its header declares.
bool readMusicLength(const std::string& path, double& seconds, std::string& why);

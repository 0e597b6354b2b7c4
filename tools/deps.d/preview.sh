# The Preview's player tests: ffmpeg makes test MP4s; Wine's media engine decodes H.264 through
# GStreamer; PulseAudio gives Wine a sound device, without which playback of a file with sound stalls.
packages+=(ffmpeg gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
           pulseaudio)

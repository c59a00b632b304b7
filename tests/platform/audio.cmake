# tests_audio

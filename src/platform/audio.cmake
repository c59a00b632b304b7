# tarvik_audio: audio back ends (file via libsndfile, device via SDL2).

#!/usr/bin/python3
"""Regenerates the game's seven music tracks from their scores: synthesizes each score, encodes
it to Ogg Vorbis as ass/N.ogg, and draws its spectrogram, its waveform and each voice's loudness
over the loop into docs/music/N.png.
The same scores give the same files.

Usage: python3 tools/music/make_music.py [LEVEL ...]   (default: all seven)
Needs Debian's python3-numpy, python3-fonttools, vorbis-tools (oggenc), sox and imagemagick.
"""
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(ROOT, "tools", "font"))
import synth  # noqa: E402


# Vorbis quality 1.5 (about 79 kb/s here) keeps the seven longer loops under 7 MB together;
# tools/music/README.md says what it costs against quality 2.
QUALITY = "1.5"


def make(level, work):
    score_path = os.path.join(HERE, "scores", f"{level}.score")
    wav = os.path.join(work, f"{level}.wav")
    ogg = os.path.join(ROOT, "ass", f"{level}.ogg")
    with open(score_path, encoding="utf-8") as source:
        score = synth.Score(source.read())
    mix, stems = synth.render_stems(score, list(score.voices) + list(synth.DRUM_PARTS))
    seconds = synth.write_wav(wav, mix.copy())
    # A fixed stream serial number: oggenc would otherwise pick a random one.
    subprocess.run(["oggenc", "--quiet", "--quality", QUALITY, "--serial", str(level),
                    "--title", f"ノルバティカ level {level}", "--output", ogg, wav], check=True)
    picture = os.path.join(ROOT, "docs", "music", f"{level}.png")
    os.makedirs(os.path.dirname(picture), exist_ok=True)
    spectrogram = os.path.join(work, f"{level}-spectrogram.png")
    waveform = os.path.join(work, f"{level}-waveform.png")
    subprocess.run(["sox", wav, "-n", "remix", "-", "rate", "24k", "spectrogram", "-x", "900",
                    "-y", "240", "-z", "90", "-t", f"Level {level}: {seconds:.1f} s",
                    "-o", spectrogram], check=True)
    width = int(subprocess.run(["identify", "-format", "%w", spectrogram], check=True,
                               capture_output=True, text=True).stdout)
    draw_waveform(wav, waveform, width)
    voices = os.path.join(work, f"{level}-voices.png")
    draw_voices(mix, stems, voices, width)
    # Without ImageMagick's date chunks, the same score gives the same picture bytes.
    subprocess.run(["convert", spectrogram, waveform, voices, "-append", "-define",
                    "png:exclude-chunks=date,time", "png8:" + picture], check=True)
    print(f"{ogg}: {seconds:.2f} s, {os.path.getsize(ogg)} bytes")


def draw_waveform(wav, png, width, height=160):
    """The loop's envelope, left channel up and right channel down, as a plain PNG."""
    import wave
    import numpy as np
    with wave.open(wav) as source:
        pcm = np.frombuffer(source.readframes(source.getnframes()), "<i2").reshape(-1, 2)
    columns = np.array_split(np.abs(pcm.astype(float)) / 32768.0, width)
    peaks = np.array([c.max(axis=0) for c in columns])
    image = np.zeros((height, width, 3), np.uint8)
    middle = height // 2
    for x, (left, right) in enumerate(peaks):
        image[middle - int(left * (middle - 1)):middle, x] = (110, 200, 255)
        image[middle:middle + int(right * (middle - 1)), x] = (255, 170, 90)
    write_picture(image, png)


COLOURS = ((255, 120, 120), (120, 220, 255), (255, 220, 90), (170, 140, 255), (120, 230, 140),
           (255, 160, 60), (230, 230, 230), (200, 100, 220), (90, 160, 255))


def draw_voices(mix, stems, png, width, height=220, top_db=0.0, bottom_db=-45.0):
    """Each voice's and drum's loudness over the loop (3-s RMS against the whole mix's, in dB,
    from 0 at the top to -45 at the bottom, a grid line every 10 dB), named in our pixel font."""
    import numpy as np
    import make_font
    glyphs = dict(make_font.read_glyphs(os.path.join(ROOT, "tools", "font", "glyphs.txt")))
    image = np.zeros((height, width, 3), np.uint8)
    for db in range(int(top_db) - 10, int(bottom_db), -10):
        image[int((top_db - db) / (top_db - bottom_db) * (height - 1)), :] = (60, 60, 60)
    whole = np.mean(mix ** 2)
    for index, (name, stem) in enumerate(stems.items()):
        colour = COLOURS[index % len(COLOURS)]
        power = np.array([np.mean(c ** 2) for c in np.array_split(np.sum(stem ** 2, axis=1) / 2,
                                                                  width)])
        window = max(int(round(3.0 / (len(mix) / synth.RATE / width))), 1)
        smooth = np.convolve(np.concatenate([power[-window:], power]), np.ones(window) / window,
                             "valid")[1:]
        db = 10 * np.log10(np.maximum(smooth / whole, 1e-12))
        rows = np.clip((top_db - db) / (top_db - bottom_db) * (height - 1), 0, height - 1)
        for x in range(width):
            low, high = sorted((int(rows[x]), int(rows[x - 1]) if x else int(rows[x])))
            image[low:high + 2, x] = colour
        draw_text(image, glyphs, name, 6 + 78 * index, 4, colour)
    write_picture(image, png)


def write_picture(image, png):
    """Writes an RGB array as a PNG, through a plain PPM."""
    ppm = png + ".ppm"
    with open(ppm, "wb") as out:
        out.write(b"P6 %d %d 255\n" % (image.shape[1], image.shape[0]) + image.tobytes())
    subprocess.run(["convert", ppm, png], check=True)


def draw_text(image, glyphs, text, x, y, colour):
    """Writes text into the picture in the game's own 8 x 8 font (glyphs: code point to rows)."""
    for i, char in enumerate(text):
        for row, cells in enumerate(glyphs[ord(char)]):
            for column, cell in enumerate(cells):
                if cell == "#":
                    image[y + row, x + 8 * i + column] = colour


def main():
    levels = [int(a) for a in sys.argv[1:]] or list(range(1, 8))
    with tempfile.TemporaryDirectory() as work:
        for level in levels:
            make(level, work)


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""Checks the game's seven music tracks: complete Ogg Vorbis files with one stereo 48000 Hz
stream and no loop-point comments, 60 to 180 seconds each and at most 7 MB together, clean
(peak at or below -1 dBFS, nothing clipped, |DC| under 0.001), even (loudness within 2 dB of
each other), never silent for more than a second, and seamless when the end runs back into the
start. Then, from the scores (tools/music/scores) and the synthesizer that rendered them:

- alias: one held D7 on a 12.5 % pulse from the synth's own tone(), against an additive
  reference summed up to 24 kHz. Inharmonic energy (everything further than 8 Hz from a
  harmonic of the reference) must stay 60 dB under the fundamental; so must that of the same
  note sweeping its width from 50 to 12.5 % over the note, as the leads do.
- hats: each score's hats rendered alone through the same chain as the mix, scaled as the mix
  was, against the decoded track over the first 30 ms of every hat hit. The hats' level is the
  median over the hits of hats energy / track energy; it must be above -20 dB.
- unique bars: the bars of the loop from its start until the first one that sounds exactly
  like an earlier one (chords, every note, every drum hit); at least 48, and all of the loop's
  bars, so that the loop point is its only repeat. New s: the same bars in seconds; at least 90.
- B over A: the track's loudness over its B sections minus that over its A sections; above 0.
- loud-quiet 8 s: K-weighted loudness (ITU-R BS.1770) of 8 s windows every 0.5 s around the
  loop, loudest minus quietest; at least 4 dB. LRA: EBU R128 loudness range of 3 s windows every
  0.1 s around the loop (gated at -70 LUFS, then 20 LU under their power mean; 95th minus 10th
  percentile); at least 5 LU.
- centroid: the mix's frequency weighted by its power, over the whole loop; at least 900 Hz.
- side-mid: the energy of (L-R)/2 against that of (L+R)/2; at least -14 dB.
- lead steps: the share of the lead's intervals (note to next note, from the score) of one or
  two semitones; at least 35 %. Passing/neighbour: the share of its notes outside the chord
  sounding under them (the triad, with the seventh where the chord names one) and reached or
  left by such a step; at least 15 %.
- hook back: the best share of the lead's opening two bars, as (onset, interval to the next
  note) pairs, that a later two-bar window holds: at least 50 %, and under 100 %, since the hook
  comes back varied.
- nothing shared: no two tracks share a 4-bar chord progression (roots up to transposition,
  chords as major, minor, diminished or suspended), an 8-note run of any written voice up to
  transposition, or a bass or arpeggio pattern. The loop wraps for all of these.

The mix, from every voice and drum rendered alone through the same chain, scaled as the track:
- lead LU: the lead's integrated loudness (BS.1770, gated) minus the track's; at most -4.
  Counter LU: the same for the loudest other melodic voice (arpeggio, bell, second voice); at
  least -10.
- snare dB, kick dB: the median over their hits of their energy against the track's in the 60 ms
  after each hit; at least -6 and -5.
- bass Hz: the median of the bass's fundamental over the steps it sounds; 110 to 130. Bass over
  lead: the steps where it is not under every lead note sounding; none. 20-150 Hz: the track's
  power there against its whole; at least -10 dB. Bass side: its side against its mid; at most
  -30 dB, so it is centred.
- lead ≥A6: the share of the lead's time at or above A6; at most 5 %.
Each piece's own shape:
- hook opens: the hook's first three notes (the lead's first in section A); not all tones of the
  home key's tonic triad. Top rhythm: the share of the loop's bars that play its most common
  bar rhythm (the lead's onsets); at most 15 %.
- seam LU: the loudness of the first 3 s minus that of the last 3 s; within 1.5 LU. The loop
  starts on the home tonic, its last chord is a dominant of the home key (a fifth up, or the
  leading-tone chord), and every dominant seventh moves on to the chord a fourth up or, as a
  deceptive cadence, a step up.
- a voice that follows the lead plays thirds or sixths under it where it follows, nothing else,
  and at least 20 % sixths; no pattern note lies a seventh over its chord's root where the chord names none.
- curve corr: 3-s loudness every 0.5 s around the loop, stretched to 200 points; any two tracks
  correlate at most 0.7 (the row shows its highest, and with which track). Spectrum apart: the
  long-term spectrum in third-octave bands from 31.5 Hz to 12.5 kHz against the whole (floored
  at -60 dB), as the RMS of the difference in dB to each neighbouring level's; at least 3 dB.

Usage: check_music.py ASSET_DIR [LEVEL ...]   (default: all seven, and the checks across them)
       check_music.py --shared   (only what the seven scores share)
       check_music.py --pcm FILE   (what SDL's disk audio driver wrote while the game played:
                                    at least a second of 16-bit stereo at 44100 Hz, not silent)
Needs vorbis-tools (ogginfo, oggdec) and python3-numpy.
"""
import itertools
import os
import re
import subprocess
import sys
import tempfile
import wave

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, os.pardir, "tools", "music"))
import synth  # noqa: E402

SCORES = os.path.join(HERE, os.pardir, "tools", "music", "scores")
LOOP_TAGS = re.compile(r"^\s*LOOP\w*=", re.I | re.M)


def decode(path, work):
    wav = os.path.join(work, os.path.basename(path) + ".wav")
    subprocess.run(["oggdec", "--quiet", "--output", wav, path], check=True)
    with wave.open(wav) as source:
        channels, rate = source.getnchannels(), source.getframerate()
        pcm = np.frombuffer(source.readframes(source.getnframes()), "<i2")
    return channels, rate, pcm.reshape(-1, channels).astype(np.float64) / 32768.0


def seam_problem(audio):
    """The step and the bend from the last sample into the first, ranked among the track's own
    steps and bends: a click stands above 99 % of them, a seamless loop sits among them. (One
    sample against the median alone would fail a seamless loop by chance.)"""
    steps = np.abs(np.diff(audio, axis=0))
    bends = np.abs(np.diff(audio, 2, axis=0))
    step = np.abs(audio[0] - audio[-1])
    bend = np.maximum(np.abs(audio[0] - 2 * audio[-1] + audio[-2]),
                      np.abs(audio[1] - 2 * audio[0] + audio[-1]))
    step_rank = np.mean(steps < step, axis=0)
    bend_rank = np.mean(bends < bend, axis=0)
    if np.any(step_rank > 0.99) or np.any(bend_rank > 0.99):
        return (f"the seam's step outranks {100 * step_rank.max():.2f} % of the track's, its "
                f"bend {100 * bend_rank.max():.2f} %")
    return None


def longest_silence(audio, rate, threshold_db=-60.0):
    """The longest run of 10 ms blocks below the threshold, in seconds, around the loop."""
    block = rate // 100
    blocks = audio[: len(audio) // block * block].reshape(-1, block, audio.shape[1])
    quiet = np.sqrt(np.mean(blocks ** 2, axis=(1, 2))) < 10 ** (threshold_db / 20)
    longest = run = 0
    for q in np.concatenate([quiet, quiet]):
        run = run + 1 if q else 0
        longest = max(longest, run)
    return min(longest, len(quiet)) / 100.0


def check_track(path, work, problems):
    name = os.path.basename(path)
    size = os.path.getsize(path)
    info = subprocess.run(["ogginfo", path], capture_output=True, text=True)
    streams = len(re.findall(r"New logical stream", info.stdout))
    if info.returncode != 0 or streams != 1 or "Vorbis" not in info.stdout:
        problems.append(f"{name}: not one complete Vorbis stream ({streams} streams)")
    comments = info.stdout.split("User comments section follows", 1)[-1]
    if LOOP_TAGS.search(comments):
        problems.append(f"{name}: carries loop-point comments")
    channels, rate, audio = decode(path, work)
    seconds = len(audio) / rate
    peak_db = 20 * np.log10(np.abs(audio).max())
    rms_db = 20 * np.log10(np.sqrt(np.mean(audio ** 2)))
    dc = np.abs(audio.mean(axis=0)).max()
    clipped = int(np.sum(np.abs(audio) >= 32767 / 32768.0))
    if (channels, rate) != (2, 48000):
        problems.append(f"{name}: {channels} channels at {rate} Hz")
    if not 60 <= seconds <= 180:
        problems.append(f"{name}: {seconds:.1f} s long")
    if peak_db > -1.0 or clipped:
        problems.append(f"{name}: peak {peak_db:.2f} dBFS, {clipped} clipped samples")
    if dc >= 0.001:
        problems.append(f"{name}: DC offset {dc:.4f}")
    silence = longest_silence(audio, rate)
    if silence > 1.0:
        problems.append(f"{name}: {silence:.2f} s of silence")
    seam = seam_problem(audio)
    if seam:
        problems.append(f"{name}: {seam}")
    return dict(seconds=seconds, size=size, peak=peak_db, rms=rms_db, dc=dc), audio


def inharmonic_db(signal, freq):
    """Energy further than 8 Hz from every harmonic of freq, against the fundamental's, in dB.
    The signal's steady middle is windowed (Blackman-Harris, sidelobes under -92 dB)."""
    middle = signal[len(signal) // 4: len(signal) // 4 + synth.RATE // 2]
    x = np.arange(len(middle)) / len(middle)
    window = (0.35875 - 0.48829 * np.cos(2 * np.pi * x) + 0.14128 * np.cos(4 * np.pi * x)
              - 0.01168 * np.cos(6 * np.pi * x))
    power = np.abs(np.fft.rfft(middle * window)) ** 2
    freqs = np.fft.rfftfreq(len(middle), 1.0 / synth.RATE)
    nearest = np.round(freqs / freq)
    near_harmonic = (nearest >= 1) & (np.abs(freqs - nearest * freq) <= 8.0)
    fundamental = power[np.abs(freqs - freq) <= 8.0].sum()
    return 10 * np.log10(power[~near_harmonic].sum() / fundamental)


def alias_figures(note=98, duty=0.125):
    """The inharmonic level of a held note from the synth, of the additive reference (the
    measurement's floor), and of a naive pulse (what aliasing looks like to it)."""
    freq = 440.0 * 2 ** ((note - 69) / 12)
    n = int(1.2 * synth.RATE)
    made = synth.tone("pulse", freq, n, duty, 0.0, 0.3)
    t = np.arange(n) / synth.RATE
    reference = sum(np.sin(2 * np.pi * k * duty) / k * np.cos(2 * np.pi * k * freq * t) +
                    (1 - np.cos(2 * np.pi * k * duty)) / k * np.sin(2 * np.pi * k * freq * t)
                    for k in range(1, int(synth.RATE / 2 / freq) + 1))
    naive = np.where((freq * t) % 1.0 < duty, 1.0, -1.0)
    swept = synth.tone("pulse", freq, n, 0.5, 0.0, 0.3, duty_end=duty)
    return (inharmonic_db(made, freq), inharmonic_db(reference, freq), inharmonic_db(naive, freq),
            inharmonic_db(swept, freq))


def load_score(level):
    with open(os.path.join(SCORES, f"{level}.score"), encoding="utf-8") as source:
        return synth.Score(source.read())


def render_parts(score):
    """The score's mix and every voice and drum alone, scaled as the track was."""
    parts = list(score.voices) + list(synth.DRUM_PARTS)
    mix, stems = synth.render_stems(score, parts)
    gain = synth.loudness_gain(mix)
    return {part: stem * gain for part, stem in stems.items()}


def hit_db(score, stem, audio, kinds, seconds):
    """The median over a drum's hits of its energy against the track's in the given time after
    each hit, in dB."""
    width = int(seconds * synth.RATE)
    levels = []
    for step, _, event in synth.events(score):
        if event[0] == "drums" and event[2] in kinds:
            start = synth.start_of(score, step)
            part = stem[start:start + width]
            track = audio[start:start + width]
            levels.append(10 * np.log10(max(np.sum(part ** 2), 1e-12) /
                                        max(np.sum(track ** 2), 1e-12)))
    return float(np.median(levels)) if levels else float("-inf")


def bar_contents(score):
    """What each bar of the loop sounds like: its chords and its events, in bar time."""
    bars = []
    for name in score.order:
        section = score.sections[name]
        chords = section["chords"] or ["-"]
        bars += [{"chord": chord, "events": []} for chord in chords]
    for step, section, event in synth.events(score):
        bar = bars[step // 16]
        bar["events"].append((event[0], step % 16) + tuple(event[2:]))
    return [(bar["chord"], tuple(sorted(bar["events"], key=repr))) for bar in bars]


def unique_bars(score):
    seen = set()
    for index, bar in enumerate(bar_contents(score)):
        if bar in seen:
            return index
        seen.add(bar)
    return len(seen)


def loop_bars(score):
    return sum(synth.bars_of(score, name) for name in score.order)


# ITU-R BS.1770's K-weighting at 48 kHz: a high shelf for the head, then a high-pass.
K_WEIGHTING = (([1.53512485958697, -2.69169618940638, 1.19839281085285],
                [1.0, -1.69065929318241, 0.73248077421585]),
               ([1.0, -2.0, 1.0], [1.0, -1.99004745483398, 0.99007225036621]))


def k_weighted_power(audio):
    """The K-weighted power of every sample, summed over both channels. Filtered in the frequency
    domain over the whole loop, which is circular, as the track plays."""
    spectrum = np.fft.rfft(audio, axis=0)
    z = np.exp(-1j * np.pi * np.fft.rfftfreq(len(audio), 0.5))  # z^-1 along the unit circle
    for b, a in K_WEIGHTING:
        spectrum *= ((b[0] + b[1] * z + b[2] * z ** 2) / (a[0] + a[1] * z + a[2] * z ** 2))[:, None]
    return np.sum(np.fft.irfft(spectrum, n=len(audio), axis=0) ** 2, axis=1)


def window_loudness(power, rate, seconds, hop_seconds):
    """Loudness (LUFS) of windows of the given length every hop, around the loop."""
    width, hop = int(seconds * rate), int(hop_seconds * rate)
    running = np.concatenate([[0.0], np.cumsum(np.concatenate([power, power[:width]]))])
    starts = np.arange(0, len(power), hop)
    mean = (running[starts + width] - running[starts]) / width
    return -0.691 + 10 * np.log10(np.maximum(mean, 1e-20))


def loudness_range(short_term):
    """EBU R128 loudness range: short-term (3 s) loudness gated at -70 LUFS, then at 20 LU under
    the power mean of what passed, spread from its 10th to its 95th percentile."""
    kept = short_term[short_term > -70.0]
    mean = 10 * np.log10(np.mean(10 ** (kept / 10)))
    kept = kept[kept > mean - 20.0]
    return float(np.percentile(kept, 95) - np.percentile(kept, 10))


def dynamics(power, rate):
    """(loudest minus quietest 8 s in dB, loudness range in LU), from the K-weighted power."""
    eights = window_loudness(power, rate, 8.0, 0.5)
    return float(eights.max() - eights.min()), loudness_range(window_loudness(power, rate, 3.0, 0.1))


def spectral_centroid(audio, rate):
    """The mix's mean frequency, each weighted by its power."""
    power = np.sum(np.abs(np.fft.rfft(audio, axis=0)) ** 2, axis=1)
    return float(np.sum(np.fft.rfftfreq(len(audio), 1.0 / rate) * power) / np.sum(power))


def side_minus_mid_db(audio):
    mid, side = (audio[:, 0] + audio[:, 1]) / 2, (audio[:, 0] - audio[:, 1]) / 2
    return float(10 * np.log10(max(np.sum(side ** 2), 1e-30) / np.sum(mid ** 2)))


def lead_figures(score, voice="lead"):
    """(% of the lead's intervals that are steps of one or two semitones, % of its notes that
    are passing or neighbour tones: outside the chord and reached or left by such a step)."""
    notes = []
    for _, section, event in synth.events(score):
        if event[0] == voice:
            chords = synth.section_chords(section)
            names = [name.split("/") for name in section["chords"]]
            bar = names[min(event[1] // 16, len(names) - 1)]
            name = bar[0] if event[1] % 16 < 8 or len(bar) == 1 else bar[1]
            tones = synth.chord_at(chords, event[1])[:4 if "7" in name else 3]
            notes.append((event[3], event[3] % 12 in {t % 12 for t in tones}))
    pitches = [note for note, _ in notes]
    steps = [1 <= abs(b - a) <= 2 for a, b in zip(pitches, pitches[1:])]
    foreign = [not in_chord and ((i > 0 and steps[i - 1]) or (i < len(steps) and steps[i]))
               for i, (_, in_chord) in enumerate(notes)]
    return 100.0 * np.mean(steps), 100.0 * np.mean(foreign)


def hook_return(score, bars=2):
    """How much of the lead's opening two bars comes back later, varied: the best share of its
    (onset in the window, interval to the next note) pairs that a later two-bar window holds."""
    notes = [(step, event[3]) for step, _, event in synth.events(score) if event[0] == "lead"]

    def shape(start):
        run = [(step - start, note) for step, note in notes if start <= step < start + 16 * bars]
        return {(a[0], b[1] - a[1]) for a, b in zip(run, run[1:])}

    first = section_start(score, "A") // 16
    hook = shape(16 * first)
    later = [bar for bar in range(loop_bars(score) - bars + 1) if abs(bar - first) >= bars]
    return 100.0 * max(len(hook & shape(16 * bar)) / len(hook) for bar in later)


def section_spans(score, audio, name):
    """The track's samples over every playing of one section."""
    spans, step = [], 0
    for section in score.order:
        steps = synth.bars_of(score, section) * 16
        if section == name:
            spans.append(audio[synth.samples(score, step):synth.samples(score, step + steps)])
        step += steps
    return np.concatenate(spans) if spans else None


def b_over_a_db(score, audio):
    a, b = section_spans(score, audio, "A"), section_spans(score, audio, "B")
    if a is None or b is None:
        return float("nan")
    return 10 * np.log10(np.mean(b ** 2) / np.mean(a ** 2))


QUALITY = {"m": "m", "m7": "m", "dim": "dim", "sus4": "sus"}


def progression_windows(score, length=4):
    """Every run of `length` bars of chords around the loop, moved to start on C."""
    bars = []
    for name in score.order:
        for chord in score.sections[name]["chords"]:
            halves = []
            for half in chord.split("/"):
                m = re.fullmatch(r"([A-G][#b]?)(\w*)", half)
                halves.append((synth.midi(m.group(1) + "2") % 12, QUALITY.get(m.group(2), "")))
            bars.append(tuple(halves))
    return {tuple(tuple(((root - run[0][0][0]) % 12, kind) for root, kind in bar) for bar in run)
            for run in around(bars, length)}


def around(items, length):
    """Every run of `length` items, wrapping from the end back to the start as the loop does."""
    return [[items[(i + j) % len(items)] for j in range(length)] for i in range(len(items))]


def phrase_windows(score, length=8):
    """Every run of `length` notes of each written voice around the loop, as its intervals."""
    notes = {}
    for _, section, event in synth.events(score):
        voice = event[0]
        if voice != "drums" and not re.fullmatch(r'\w+ "[^"]*"', " ".join(section["lines"][voice])):
            notes.setdefault(voice, []).append(event[3])
    return {tuple(b - a for a, b in zip(run, run[1:]))
            for line in notes.values() for run in around(line, length)}


def patterns(score):
    found = set()
    for section in score.sections.values():
        for voice, lines in section["lines"].items():
            m = re.fullmatch(r'(\w+) "([^"]*)"', " ".join(lines))
            if m:
                found.add((m.group(1), " ".join(m.group(2).split())))
    return found


def check_sharing(scores, problems):
    for i, j in itertools.combinations(sorted(scores), 2):
        for what, windows in (("a 4-bar progression", progression_windows),
                              ("an 8-note phrase", phrase_windows), ("a pattern", patterns)):
            shared = windows(scores[i]) & windows(scores[j])
            if shared:
                problems.append(f"{i}.score and {j}.score share {what}: {sorted(shared)[0]}")


def integrated_loudness(power):
    """ITU-R BS.1770 integrated loudness from the K-weighted power: 400 ms blocks every 100 ms,
    gated at -70 LUFS and then at 10 LU under the power mean of what passed."""
    blocks = window_loudness(power, synth.RATE, 0.4, 0.1)
    kept = blocks[blocks > -70.0]
    if not len(kept):
        return float("-inf")
    kept = kept[kept > power_mean(kept) - 10.0]
    return power_mean(kept)


def power_mean(loudness):
    return float(10 * np.log10(np.mean(10 ** (np.asarray(loudness) / 10))))


def voice_steps(score, voice, following=False):
    """The note a voice sounds at every step of the loop (its octave shift applied), or -1;
    following: only where the voice follows another rather than playing its own line."""
    sounding = np.full(16 * loop_bars(score), -1)
    shift = 12 * int(score.voices[voice].get("octave", 0)) if voice in score.voices else 0
    for step, section, event in synth.events(score):
        if following and not " ".join(section["lines"].get(voice, [])).startswith("follow "):
            continue
        if event[0] == voice:
            sounding[step:step + event[2]] = event[3] + shift
    return sounding


def register_figures(score):
    """(the bass's median fundamental in Hz over the steps it sounds, the steps where it is not
    under every note of the lead, % of the lead's time at or above A6)."""
    bass, lead = voice_steps(score, "bass"), voice_steps(score, "lead")
    median = synth.hertz(float(np.median(bass[bass >= 0])))
    both = (bass >= 0) & (lead >= 0)
    crossings = int(np.sum(bass[both] >= lead[both]))
    high = 100.0 * np.mean(lead[lead >= 0] >= synth.midi("A6"))
    return median, crossings, high


def low_band_db(audio, low=20.0, high=150.0):
    """The mix's power between two frequencies against its whole power, in dB."""
    power = np.sum(np.abs(np.fft.rfft(audio, axis=0)) ** 2, axis=1)
    freqs = np.fft.rfftfreq(len(audio), 1.0 / synth.RATE)
    return float(10 * np.log10(power[(freqs >= low) & (freqs <= high)].sum() / power.sum()))


def third_octaves(audio):
    """The long-term spectrum in third-octave bands from 31.5 Hz to 12.5 kHz, in dB against the
    whole, floored 60 dB down so that empty bands do not rule the comparison."""
    power = np.sum(np.abs(np.fft.rfft(audio, axis=0)) ** 2, axis=1)
    freqs = np.fft.rfftfreq(len(audio), 1.0 / synth.RATE)
    bands = []
    for k in range(15, 42):
        centre = 10 ** (k / 10)
        inside = (freqs >= centre * 2 ** (-1 / 6)) & (freqs < centre * 2 ** (1 / 6))
        bands.append(power[inside].sum() / power.sum())
    return np.maximum(10 * np.log10(np.maximum(bands, 1e-30)), -60.0)


def loudness_curve(power, points=200):
    """3-s loudness around the loop every 0.5 s, stretched to a fixed number of points."""
    curve = window_loudness(power, synth.RATE, 3.0, 0.5)
    return np.interp(np.linspace(0, len(curve) - 1, points), np.arange(len(curve)), curve)


def seam_step(power, seconds=3.0):
    """The loudness of the loop's first 3 s minus that of its last 3 s, in LU."""
    width = int(seconds * synth.RATE)
    return float(10 * np.log10(np.mean(power[:width]) / np.mean(power[-width:])))


def chord_roots(score):
    """(root pitch class, chord name) of every half or whole bar around the loop, in the key
    it sounds in."""
    roots = []
    for name in score.order:
        section = score.sections[name]
        for names, tones in zip(section["chords"], synth.section_chords(section)):
            roots += [(t[0] % 12, n) for n, t in zip(names.split("/"), tones)]
    return roots


def seventh_kind(name):
    return re.fullmatch(r"[A-G][#b]?(\w*)", name).group(1)


def cadence_problems(score):
    """The loop must start on the home tonic from a dominant, and every dominant seventh must
    move on to the chord a fourth up or, deceptively, to the one a step up."""
    tonic = score.key[0]
    roots = chord_roots(score)
    found = []
    if roots[0][0] != tonic:
        found.append(f"the loop starts on {roots[0][1]}, not on the home tonic")
    if (roots[-1][0] - tonic) % 12 not in (7, 11):
        found.append(f"the loop ends on {roots[-1][1]}, not on a dominant of the home key")
    for i, (root, name) in enumerate(roots):
        if seventh_kind(name) != "7":
            continue
        following = [r for r in roots[i + 1:] + roots[:i] if r[0] != root][:1]
        if following and (following[0][0] - root) % 12 not in (5, 2, 1):
            found.append(f"{name} moves to {following[0][1]} without resolving")
    return sorted(set(found))


def tonic_triad(score):
    tonic, mode = score.key
    return {tonic % 12, (tonic + (4 if mode == "major" else 3)) % 12, (tonic + 7) % 12}


def section_start(score, name):
    """The step where a section first plays in the loop."""
    step = 0
    for section in score.order:
        if section == name:
            return step
        step += synth.bars_of(score, section) * 16
    raise ValueError(f"section {name} is not played")


def hook_opening(score):
    """The hook's first three notes (the lead's first in section A), and whether they are all
    tones of the tonic triad."""
    start = section_start(score, "A")
    notes = [event[3] for step, _, event in synth.events(score)
             if event[0] == "lead" and step >= start][:3]
    return notes, all(n % 12 in tonic_triad(score) for n in notes)


def top_rhythm(score):
    """The share of the loop's bars that play its most common bar rhythm (the lead's onsets)."""
    onsets = {}
    for step, _, event in synth.events(score):
        if event[0] == "lead":
            onsets.setdefault(step // 16, []).append(step % 16)
    counts = {}
    for bar in onsets.values():
        counts[tuple(bar)] = counts.get(tuple(bar), 0) + 1
    return 100.0 * max(counts.values()) / loop_bars(score)


def harmony_figures(score):
    """For each voice that follows the lead: (% thirds, % sixths, % anything else) under it."""
    found = {}
    lead = voice_steps(score, "lead")
    for name in score.voices:
        lines = [" ".join(s["lines"].get(name, [])) for s in score.sections.values()]
        if any(line.startswith("follow ") for line in lines):
            under = voice_steps(score, name, following=True)
            gaps = (lead - under)[(under >= 0) & (lead >= 0)] % 12
            found[name] = tuple(100.0 * np.mean(np.isin(gaps, g)) for g in ((3, 4), (8, 9)))
            found[name] += (100.0 - sum(found[name]),)
    return found


def stray_sevenths(score):
    """Pattern notes a seventh over their chord's root where the chord names none."""
    count = 0
    for step, section, event in synth.events(score):
        if event[0] == "drums" or not re.fullmatch(r'\w+ "[^"]*"',
                                                   " ".join(section["lines"][event[0]])):
            continue
        bar = section["chords"][min(event[1] // 16, len(section["chords"]) - 1)].split("/")
        name = bar[0] if event[1] % 16 < 8 or len(bar) == 1 else bar[1]
        root = synth.chord_at(synth.section_chords(section), event[1])[0]
        if "7" not in name and (event[3] - root) % 12 in (10, 11):
            count += 1
    return count


def check_pcm(path):
    samples = np.fromfile(path, "<i2").astype(np.float64)
    seconds = len(samples) / (44100 * 2)
    rms = np.sqrt(np.mean(samples ** 2)) if len(samples) else 0.0
    print(f"{seconds:.1f} s, rms {rms:.0f}")
    return 0 if seconds >= 1 and rms > 300 else 1


MIX = dict(lead_lu=-4.0, counter_lu=-10.0, snare=-6.0, kick=-5.0, bass_low=110.0, bass_high=130.0,
           low_db=-10.0, bass_side=-30.0, top=5.0, rhythm=15.0, seam_lu=1.5, sixths=20.0,
           corr=0.7, apart=3.0)
TARGETS = dict(unique=48, new_seconds=90.0, swing_db=4.0, lra=5.0, centroid=900.0,
               side=-14.0, steps=35.0, passing=15.0, hook=50.0)
MAX_BYTES = 7_000_000


def measure(level, asset_dir, work, problems):
    """One track's row: the file's own figures, then the music's."""
    row, audio = check_track(os.path.join(asset_dir, f"{level}.ogg"), work, problems)
    score = load_score(level)
    parts = render_parts(score)
    power = k_weighted_power(audio)
    for part, seconds in (("hats", 0.03), ("snare", 0.06), ("kick", 0.06)):
        row[part] = hit_db(score, parts[part], audio, synth.DRUM_PARTS[part], seconds)
    mix = integrated_loudness(power)
    row["lead_lu"] = integrated_loudness(k_weighted_power(parts["lead"])) - mix
    others = {name: integrated_loudness(k_weighted_power(parts[name])) - mix for name in score.voices
              if name not in ("lead", "bass")}
    # A piece of lead and bass alone has no counter-voice to hear: that fails, it does not crash.
    row["counter"], row["counter_lu"] = max(others.items(), key=lambda item: item[1],
                                            default=("none", float("-inf")))
    row["bass_hz"], row["bass_over"], row["top"] = register_figures(score)
    row["low_db"] = low_band_db(audio)
    row["bass_side"] = side_minus_mid_db(parts["bass"])
    row["hook_notes"], row["hook_triad"] = hook_opening(score)
    row["rhythm"] = top_rhythm(score)
    row["seam_lu"] = seam_step(power)
    row["cadence"] = cadence_problems(score)
    row["harmony"] = harmony_figures(score)
    row["stray"] = stray_sevenths(score)
    row["curve"] = loudness_curve(power)
    row["spectrum"] = third_octaves(audio)
    row["form"] = " ".join(score.order)
    row["unique"] = unique_bars(score)
    row["bars"] = loop_bars(score)
    row["new_seconds"] = synth.samples(score, 16 * row["unique"]) / synth.RATE
    row["b_over_a"] = b_over_a_db(score, audio)
    row["swing_db"], row["lra"] = dynamics(power, synth.RATE)
    row["centroid"] = spectral_centroid(audio, synth.RATE)
    row["side"] = side_minus_mid_db(audio)
    row["steps"], row["passing"] = lead_figures(score)
    row["hook"] = hook_return(score)
    return row, score


def judge(name, row, score, problems):
    """Every per-track target, each failing on its own."""
    if not row["hats"] > -20.0:
        problems.append(f"{name}: hats at {row['hats']:.1f} dB under the track")
    if row["unique"] < row["bars"]:
        problems.append(f"{name}: the loop repeats a bar after {row['unique']} of its "
                        f"{row['bars']} bars, before its loop point")
    if not row["b_over_a"] > 0:
        problems.append(f"{name}: B is no louder than A ({row['b_over_a']:.2f} dB)")
    if score.order and score.order[0] == score.order[-1]:
        problems.append(f"{name}: section {score.order[0]} plays twice at the loop point")
    for key, what in (("unique", "bars before a repeat"), ("new_seconds", "seconds before a repeat"),
                      ("swing_db", "dB from the quietest 8 s to the loudest"),
                      ("lra", "LU of loudness range"), ("centroid", "Hz of spectral centroid"),
                      ("side", "dB of side against mid"), ("steps", "% of lead steps"),
                      ("passing", "% of passing or neighbour tones in the lead"),
                      ("hook", "% of the hook coming back")):
        if not row[key] >= TARGETS[key]:
            problems.append(f"{name}: {row[key]:.1f} {what}, under {TARGETS[key]}")
    if row["hook"] >= 100.0:
        problems.append(f"{name}: the hook comes back unchanged")
    judge_mix(name, row, problems)


def judge_mix(name, row, problems):
    """The mix, the register and the piece's own shape, each failing on its own."""
    m = MIX
    for failed, what in (
            (row["lead_lu"] > m["lead_lu"], f"the lead {row['lead_lu']:+.1f} LU against the mix"),
            (row["counter_lu"] < m["counter_lu"],
             f"the {row['counter']} {row['counter_lu']:+.1f} LU against the mix"),
            (row["snare"] < m["snare"], f"the snare {row['snare']:+.1f} dB after its hits"),
            (row["kick"] < m["kick"], f"the kick {row['kick']:+.1f} dB after its hits"),
            (not m["bass_low"] <= row["bass_hz"] <= m["bass_high"],
             f"the bass's median at {row['bass_hz']:.0f} Hz"),
            (row["bass_over"] > 0, f"the bass at or over the lead for {row['bass_over']} steps"),
            (row["low_db"] < m["low_db"], f"20-150 Hz at {row['low_db']:.1f} dB of the whole"),
            (row["bass_side"] > m["bass_side"], f"the bass's side at {row['bass_side']:.1f} dB"),
            (row["top"] > m["top"], f"{row['top']:.1f} % of the lead at or above A6"),
            (row["hook_triad"], f"the hook opens on the tonic triad {row['hook_notes']}"),
            (row["rhythm"] > m["rhythm"], f"one bar rhythm in {row['rhythm']:.1f} % of the bars"),
            (abs(row["seam_lu"]) > m["seam_lu"], f"a step of {row['seam_lu']:+.1f} LU at the loop"),
            (row["stray"] > 0, f"{row['stray']} pattern notes on a seventh no chord names")):
        if failed:
            problems.append(f"{name}: {what}")
    problems += [f"{name}: {what}" for what in row["cadence"]]
    for voice, (thirds, sixths, other) in row["harmony"].items():
        if other > 0 or sixths < m["sixths"]:
            problems.append(f"{name}: {voice} plays {thirds:.0f} % thirds, {sixths:.0f} % "
                            f"sixths, {other:.0f} % other intervals")


def check_identities(rows, problems):
    """Any two tracks' loudness curves correlate at most so much, and each track's long-term
    spectrum lies far enough from its neighbours'. Fills each row's worst figures in."""
    for row in rows:
        row["corr"], row["corr_with"], row["apart"] = -1.0, None, float("inf")
    for a, b in itertools.combinations(rows, 2):
        i, j = a["level"], b["level"]
        corr = float(np.corrcoef(a["curve"], b["curve"])[0, 1])
        for row, other in ((a, j), (b, i)):
            if corr > row["corr"]:
                row["corr"], row["corr_with"] = corr, other
        if corr > MIX["corr"]:
            problems.append(f"{i}.ogg and {j}.ogg: loudness curves correlate at {corr:.2f}")
        if j == i + 1:
            apart = float(np.sqrt(np.mean((a["spectrum"] - b["spectrum"]) ** 2)))
            a["apart"], b["apart"] = min(a["apart"], apart), min(b["apart"], apart)
            if apart < MIX["apart"]:
                problems.append(f"{i}.ogg and {j}.ogg: long-term spectra {apart:.1f} dB apart")


def print_table(rows):
    t = TARGETS
    print("| track | length | bytes | peak dBFS | RMS dBFS | DC | hats dB | unique bars "
          f"≥{t['unique']} | new s ≥{t['new_seconds']:.0f} | B-A dB | loud-quiet 8 s dB "
          f"≥{t['swing_db']:.0f} | LRA LU ≥{t['lra']:.0f} | centroid Hz ≥{t['centroid']:.0f} | "
          f"side-mid dB ≥{t['side']:.0f} | lead steps % ≥{t['steps']:.0f} | "
          f"passing/neighbour % ≥{t['passing']:.0f} | hook back % {t['hook']:.0f}-99 |")
    print("|---" * 17 + "|")
    for row in rows:
        print(f"| {row['level']}.ogg | {row['seconds']:.2f} s | {row['size']} | {row['peak']:.2f} | "
              f"{row['rms']:.2f} | {row['dc']:.5f} | {row['hats']:.1f} | {row['unique']} | "
              f"{row['new_seconds']:.1f} | {row['b_over_a']:+.2f} | {row['swing_db']:.1f} | "
              f"{row['lra']:.1f} | {row['centroid']:.0f} | {row['side']:.1f} | "
              f"{row['steps']:.0f} | {row['passing']:.0f} | {row['hook']:.0f} |")


def print_mix_table(rows):
    m = MIX
    print(f"| track | lead LU ≤{m['lead_lu']:.0f} | counter LU ≥{m['counter_lu']:.0f} | "
          f"snare dB ≥{m['snare']:.0f} | kick dB ≥{m['kick']:.0f} | bass Hz "
          f"{m['bass_low']:.0f}-{m['bass_high']:.0f} | bass over lead | 20-150 Hz dB "
          f"≥{m['low_db']:.0f} | bass side dB | lead ≥A6 % ≤{m['top']:.0f} | "
          f"hook opens | top rhythm % ≤{m['rhythm']:.0f} | seam LU ±{m['seam_lu']} | "
          f"curve corr ≤{m['corr']} | spectrum apart dB ≥{m['apart']:.0f} | form |")
    print("|---" * 16 + "|")
    for row in rows:
        notes = " ".join(NAMES[n % 12] for n in row["hook_notes"])
        side = "mono" if row["bass_side"] < -99 else f"{row['bass_side']:.0f}"
        print(f"| {row['level']}.ogg | {row['lead_lu']:+.1f} | {row['counter']} {row['counter_lu']:+.1f} | "
              f"{row['snare']:+.1f} | {row['kick']:+.1f} | {row['bass_hz']:.0f} | "
              f"{row['bass_over']} | {row['low_db']:.1f} | {side} | "
              f"{row['top']:.1f} | {notes} | {row['rhythm']:.1f} | {row['seam_lu']:+.2f} | "
              f"{row['corr']:.2f} ({row['corr_with']}) | {row['apart']:.1f} | {row['form']} |")
    for row in rows:
        for voice, (thirds, sixths, other) in row["harmony"].items():
            print(f"{row['level']}.ogg: {voice} under the lead: {thirds:.0f} % thirds, {sixths:.0f} % "
                  f"sixths, {other:.0f} % other")


NAMES = ("C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B")


def main():
    if sys.argv[1] == "--pcm":
        return check_pcm(sys.argv[2])
    if sys.argv[1] == "--shared":  # the scores alone, quickly: what two of them share
        problems = []
        check_sharing({level: load_score(level) for level in range(1, 8)}, problems)
        for problem in problems:
            print("FAIL:", problem)
        return 1 if problems else 0
    asset_dir = sys.argv[1]
    levels = [int(a) for a in sys.argv[2:]] or list(range(1, 8))
    problems = []
    rows, scores = [], {}
    with tempfile.TemporaryDirectory() as work:
        for level in levels:
            row, scores[level] = measure(level, asset_dir, work, problems)
            row["level"] = level
            judge(f"{level}.ogg", row, scores[level], problems)
            rows.append(row)
    check_sharing(scores, problems)
    check_identities(rows, problems)
    made, floor, naive, swept = alias_figures()
    if made > -60.0:
        problems.append(f"a held D7 carries inharmonic energy at {made:.1f} dB")
    if swept > -60.0:
        problems.append(f"a D7 sweeping its width carries inharmonic energy at {swept:.1f} dB")
    print_table(rows)
    print()
    print_mix_table(rows)
    total = sum(row["size"] for row in rows)
    if total > MAX_BYTES and len(rows) == 7:
        problems.append(f"{total} bytes in all, over {MAX_BYTES}")
    loudness = [row["rms"] for row in rows]
    spread = max(loudness) - min(loudness)
    if spread > 4.0:  # every track within 2 dB of the middle
        problems.append(f"loudness spreads over {spread:.2f} dB")
    print(f"all seven: {total} bytes (at most {MAX_BYTES}), loudness spread {spread:.2f} dB")
    print(f"held D7, 12.5 % pulse, inharmonic energy: synth {made:.1f} dB, additive reference "
          f"{floor:.1f} dB, naive pulse {naive:.1f} dB; sweeping from 50 to 12.5 % {swept:.1f} dB")
    for problem in problems:
        print("FAIL:", problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

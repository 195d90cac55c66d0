// Plays the web build as players meet it, the same scenarios in every engine through a thin
// adapter each (engines/): the start screen, the first key starting the game with its music,
// held keys, Q and "Play again", a reload with the network off, a phone's touch screen (or
// WebKit's narrowest window), a failed SDL_Init, nothing on the console, a level start that
// waits for its track, a first visit over a phone's link. Then it times the game against the
// bench's bare loop in the same browser, guarding only against faults far past a run's spread.
// With NORBATIKA_WEB_BENCH=1 (the `web-bench` target) it plays no scenario: it measures, with
// sixteen pairs and the phone's link throughout, and prints the figures beside the Linux build's.
// Usage: node --test play_test.mjs   with NORBATIKA_ENGINE (chromium, firefox or webkit),
// NORBATIKA_SITE, NORBATIKA_BARE (the bare loop's .js), NORBATIKA_LATE, NORBATIKA_WORK,
// NORBATIKA_PYTHON, NORBATIKA_VERSION; optionally NORBATIKA_WEB_BENCH, NORBATIKA_LINUX
// (bench/compare.py's figures as JSON) and NORBATIKA_DOCS (a folder to keep pictures in).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { after, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { serve } from './serve.mjs';

const env = process.env;
const root = resolve(fileURLToPath(import.meta.url), '../../../..');
const engine = await import(`./engines/${env.NORBATIKA_ENGINE}.mjs`);
const linux = env.NORBATIKA_LINUX ? JSON.parse(env.NORBATIKA_LINUX) : null;
const bench = env.NORBATIKA_WEB_BENCH === '1';
// A player's scenario: left out where only the figures are wanted.
const scenario = (...args) => (bench ? undefined : test(...args));
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
// Asks `probe` every tenth of a second until it answers something true, up to the deadline.
async function within(seconds, what, probe) {
  const deadline = Date.now() + seconds * 1000;
  for (;;) {
    const answer = await probe();
    if (answer) return answer;
    if (Date.now() > deadline) assert.fail(`no ${what.call ? what() : what} within ${seconds} s`);
    await sleep(100);
  }
}

const game = await serve(env.NORBATIKA_SITE);
const bare = await serve(env.NORBATIKA_SITE, env.NORBATIKA_BARE);
const browsers = [];  // every browser launched, closed at the end however the test ends
async function launch(options) {
  browsers.push(await engine.launch(options));
  return browsers.at(-1);
}
after(async () => {
  for (const each of browsers) await each.close().catch(() => {});
  game.close();
  bare.close();
});
const browser = await launch({ profile: join(env.NORBATIKA_WORK, 'profile') });
// The benchmark's figures, kept for bench/web_tables.py where NORBATIKA_WEB_FIGURES names a folder.
const measured = {};
function keepFigures(part, values) {
  if (!env.NORBATIKA_WEB_FIGURES) return;
  Object.assign(measured, { engine: browser.version, [part]: values });
  writeFileSync(join(env.NORBATIKA_WEB_FIGURES, `${env.NORBATIKA_ENGINE}.json`),
                JSON.stringify(measured));
}

// ---- Looking at the page ----

// Waits until the page has drawn `count` frames more, and gives the count of frames by then.
async function framesPass(tab, count) {
  const until = count + await tab.evaluate(() => seen.frames.length);
  return within(5 + count / 10, `${count} frames`, () => tab.evaluate(
    (n) => seen.frames.length >= n && seen.frames.length, until));
}

const state = (tab) => tab.evaluate(() => document.body.dataset.state);
// Waits for the page's state; past the deadline, says where the page stood and what it showed.
async function reach(tab, wanted, seconds = 30) {
  let stood = {};
  await within(seconds, () => `page ${wanted}: it is ${JSON.stringify(stood)}`, async () => {
    stood = await tab.evaluate(() => ({
      state: document.body.dataset.state, status: document.getElementById('status')?.textContent,
      problems: window.seen?.problems }));
    return stood.state === wanted;
  });
}
const centre = (tab, selector) => tab.evaluate((chosen) => {
  const box = document.querySelector(chosen).getBoundingClientRect();
  return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
}, selector);
// Neither the page, nor its policy, nor the server has found anything wrong.
async function clean(tab, when) {
  const problems = [...await tab.evaluate(() => seen.problems), ...game.problems];
  assert.deepEqual(problems, [], `problems ${when}`);
}
async function keep(tab, name) {
  if (env.NORBATIKA_DOCS) await tab.screenshot(join(env.NORBATIKA_DOCS, `${name}.png`));
}
async function press(tab, key) {
  await tab.key('down', key);
  await tab.key('up', key);
}
// Holds Q until the run has ended: the game reads the keys once a frame.
async function quit(tab) {
  await tab.key('down', 'q');
  await reach(tab, 'ended', 10);
  await tab.key('up', 'q');
}

// The frame the game has drawn once asked for (read as the next one starts), exactly, as a PPM
// file for tests/check_frame.py.
let pictures = 0;
async function readPicture(tab) {
  const { w, h, data } = await within(10, 'frame drawn', () => tab.evaluate(() => {
    if (!seen.picture) return null;
    const { w, h, rgb } = seen.picture;
    let binary = '';
    for (let i = 0; i < rgb.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
    }
    return { w, h, data: btoa(binary) };
  }));
  const ppm = join(env.NORBATIKA_WORK, `picture-${(pictures += 1)}.ppm`);
  writeFileSync(ppm, Buffer.concat([Buffer.from(`P6\n${w} ${h}\n255\n`),
                                    Buffer.from(data, 'base64')]));
  return ppm;
}
async function picture(tab) {
  await tab.evaluate(() => { Object.assign(seen, { picture: null, want: true }); });
  return readPicture(tab);
}
function check(ppm, ...options) {
  try {
    return { ok: true, text: execFileSync(env.NORBATIKA_PYTHON, [
      join(root, 'tests/check_frame.py'), ppm, ...options], { encoding: 'utf8' }).trim() };
  } catch (error) {
    return { ok: false, text: `${error.stdout}`.trim() };
  }
}
const paddleX = (text) => Number(/paddle x (-?\d+)/.exec(text)?.[1]);
// Waits for a picture that passes the check.
async function shows(tab, what, ...options) {
  let last = '';
  return within(10, () => `${what} (${last})`, async () => {
    const verdict = check(await picture(tab), ...options);
    last = verdict.text;
    return verdict.ok && verdict.text;
  });
}

// A new run from the start: its very first picture is level 1's serve (the whole wall, the ball
// centred above the centred paddle, the status lines), and its music is running by then.
async function firstFrame(tab, start) {
  await tab.evaluate(() => {
    Object.assign(seen, { keyAt: null, frames: [], firstDrawAt: null, audioAtFirst: null, sum: 0,
                          samples: 0, blocks: 0, picture: null, want: true });
  });
  await start();
  const ppm = await readPicture(tab);
  const serve = check(ppm, '--level-one');
  assert.ok(serve.ok, `the first picture: ${serve.text}`);
  assert.match(serve.text, /paddle x 233, ball \(302, 632\)/, 'the first picture is the serve');
  const timing = await tab.evaluate(() => ({ toFirst: seen.firstDrawAt - seen.keyAt,
                                              audio: seen.audioAtFirst }));
  // A context of its own for every run; the last run's is closed by then.
  assert.match(timing.audio, /^(closed )*(suspended|running)$/, 'the audio contexts');
  const heard = await within(10, 'music', () => tab.evaluate(() => {
    const rms = Math.sqrt(seen.sum / Math.max(seen.samples, 1));
    return seen.contexts.at(-1).state === 'running' && seen.blocks >= 5 && rms >= 0.02 &&
           `rms ${rms.toFixed(3)} over ${seen.blocks} blocks`;
  }));
  return { ...timing, serve: serve.text, heard, ppm };
}

// The canvas inside the viewport with its shape, and nothing to scroll.
async function fits(tab, name) {
  const g = await tab.evaluate(() => {
    const box = document.getElementById('canvas').getBoundingClientRect();
    const page = document.documentElement;
    return { left: box.left, top: box.top, right: box.right, bottom: box.bottom,
             width: box.width, height: box.height, viewWidth: page.clientWidth,
             viewHeight: page.clientHeight, scrollWidth: page.scrollWidth,
             scrollHeight: page.scrollHeight, ratio: devicePixelRatio,
             pad: document.querySelector('#pad button').checkVisibility() };
  });
  const inside = g.left >= 0 && g.top >= 0 && g.right <= g.viewWidth && g.bottom <= g.viewHeight;
  const scrolls = g.scrollWidth > g.viewWidth || g.scrollHeight > g.viewHeight;
  assert.ok(inside && Math.abs((g.width * 720) / 620 - g.height) <= 1 && !scrolls,
            `${name} does not fit: ${JSON.stringify(g)}`);
  return { ...g, text: `${g.width.toFixed(0)} x ${g.height.toFixed(0)} CSS px in a ` +
                       `${g.viewWidth} x ${g.viewHeight} viewport at ratio ${g.ratio}` };
}

// CPU seconds used so far by a process and its descendants, ended ones included (they count in
// their parents' children's time): here, the browser's processes.
function cpuSeconds(rootPid) {
  const processes = new Map();  // pid: [parent, ticks]
  for (const entry of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ').map(Number);
      processes.set(Number(entry), [fields[1], fields[11] + fields[12] + fields[13] + fields[14]]);
    } catch {
      // gone meanwhile
    }
  }
  const inTree = (pid) => pid === rootPid || (pid > 1 && inTree(processes.get(pid)?.[0] ?? 0));
  const ticks = [...processes].reduce((sum, [pid, [, used]]) => sum + (inTree(pid) ? used : 0), 0);
  return ticks / Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));
}

// ---- The scenarios ----

let laptop;
scenario('before a key, the start screen shows the controls and the download', async () => {
  laptop = await browser.open({ kept: true });
  // At a broadband pace (4 MB/s), not the loopback's, where the whole program can come in one
  // read and its progress in one step, however the page shows it.
  game.link = { roundTrip: 0, rate: 4e6 };
  await laptop.goto(game.url);
  await reach(laptop, 'ready').finally(() => { game.link = null; });
  const page = await laptop.evaluate(() => ({
    title: document.title, footer: document.querySelector('footer').textContent,
    lang: document.documentElement.lang }));
  assert.equal(page.title, 'ノルバティカ');
  assert.equal(page.lang, 'en');
  assert.match(page.footer, new RegExp(`version ${env.NORBATIKA_VERSION.replaceAll('.', '\\.')} `));
  const waiting = await laptop.evaluate(() => ({
    frames: seen.frames.length, drawn: seen.firstDrawAt, statuses: seen.statuses,
    keys: document.querySelector('.keys').innerText,
    shown: document.querySelector('.keys').checkVisibility(),
    prompt: document.getElementById('status').textContent }));
  const steps = waiting.statuses.filter((text) => /^Loading [\d.]+ of [\d.]+ MB$/.test(text));
  assert.equal(waiting.frames + (waiting.drawn ?? 0), 0, 'a game frame was drawn before any key');
  assert.ok(waiting.shown && /←.*→.*move.*Q.*quits/.test(waiting.keys), waiting.keys);
  assert.ok(steps.length >= 2, `the download's progress was not shown: ${waiting.statuses}`);
  assert.equal(waiting.prompt, 'Press any key to play');
  await keep(laptop, 'web-start');
});

let firstRun;
scenario('the first key starts level 1\'s serve, and its music', async () => {
  firstRun = await firstFrame(laptop, () => press(laptop, 'Enter'));
  assert.ok(firstRun.toFirst <= 1000, `the first frame came ${firstRun.toFirst} ms after the key`);
  const fit = await fits(laptop, 'a 1280 x 800 window');
  assert.ok(!fit.pad, 'touch buttons on a laptop');
  console.log(`${firstRun.serve} ${firstRun.toFirst.toFixed(0)} ms after the key, music ` +
              `${firstRun.heard}; ${fit.text}`);
  await keep(laptop, 'web-1280x800');
});

scenario('a held Right key moves the paddle', async () => {
  await laptop.key('down', 'ArrowRight');
  console.log(`${await shows(laptop, 'the paddle moved right', '--paddle-right-of', '278')}`);
  await laptop.key('up', 'ArrowRight');
});

scenario('Q ends the run, the picture stays, and "Play again" gives a fresh game', async () => {
  await quit(laptop);
  assert.equal(await laptop.evaluate(() => document.body.dataset.exitStatus), '0');
  const [last, later] = ['last', 'later'].map((name) => join(env.NORBATIKA_WORK, `${name}.png`));
  await laptop.screenshot(last);
  await laptop.evaluate(() => new Promise((done) => {  // thirty of the page's own frames later
    let count = 0;
    const tick = () => (++count >= 30 ? done() : requestAnimationFrame(tick));
    requestAnimationFrame(tick);
  }));
  await laptop.screenshot(later);
  assert.ok(readFileSync(last).equals(readFileSync(later)), 'the picture changed after Q');
  assert.ok(await laptop.evaluate(() => !document.getElementById('again').hidden));
  await keep(laptop, 'web-ended');
  const { x, y } = await centre(laptop, '#again');
  const again = await firstFrame(laptop, () => laptop.click(x, y));
  // The first run's status lines (the top 70 rows): LIVES 3, SCORE 0, LEVEL 1, not the last run's.
  const band = (ppm) => readFileSync(ppm).subarray(-620 * 720 * 3, -620 * 650 * 3);
  assert.ok(band(again.ppm).equals(band(firstRun.ppm)), 'not the first start\'s status lines');
  await clean(laptop, 'on the first visit');
});

scenario('with the network off, a reload reaches the start screen and plays', async () => {
  const kept = await within(30, 'site kept for offline play', () => laptop.evaluate(async () => {
    const worker = (await navigator.serviceWorker.getRegistration())?.active;
    const names = await caches.keys();
    const files = names.length ? (await (await caches.open(names[0])).keys()).length : 0;
    return worker?.state === 'activated' && files === 17 && `${files} files in ${names}`;
  }));
  if (laptop.installable) assert.deepEqual(await laptop.installable(), [], 'not installable');
  game.up = false;
  const requests = game.requests;
  const offline = await (async () => {
    await laptop.reload();
    await reach(laptop, 'ready');
    return firstFrame(laptop, () => press(laptop, 'Enter'));
  })().finally(() => { game.up = true; });
  assert.equal(game.requests, requests, 'requests reached the server while offline');
  await quit(laptop);
  await clean(laptop, 'offline');
  await laptop.close();
  console.log(`${kept}; offline: ${offline.serve}, music ${offline.heard}`);
});

scenario(engine.touch ? 'on a 360 x 640 touch screen the play area fits, and holding ▶ holds Right'
                  : 'in the narrowest window the play area fits', async () => {
  const phones = engine.touch === 'browser' ? await launch({ touch: true }) : browser;
  const phone = await phones.open({ width: 360, height: 640, scale: 3, touch: !!engine.touch });
  await phone.goto(game.url);
  await reach(phone, 'ready');
  const stage = await centre(phone, '#stage');
  await firstFrame(phone, async () => {
    if (!engine.touch) return press(phone, 'Enter');
    await phone.touch('down', stage.x, stage.y);
    return phone.touch('up');
  });
  const fit = await fits(phone, 'a narrow screen');
  console.log(`${fit.text}`);
  await keep(phone, 'web-360x640');
  assert.equal(fit.pad, !!engine.touch, 'touch buttons shown where touch is the input');
  if (engine.touch) {
    // Held for four frames from when the page has it (and the driver's delay in letting go), ▶
    // takes the paddle right, short of the wall; let go, the paddle stays, where a Right still
    // held would carry it on. A ball lost meanwhile puts the paddle back in the middle, and the
    // hold is tried again.
    const button = await centre(phone, '#pad [data-key=ArrowRight]');
    const x = async () => paddleX(check(await picture(phone), '--paddle-right-of', '-1').text);
    const holds = () => phone.evaluate(() =>
      document.querySelector('#pad [data-key=ArrowRight]').classList.contains('held'));
    let tried = 'none';
    const moved = () => `paddle moved by a hold of ▶ (last: ${tried})`;
    const moves = await within(30, moved, async () => {
      const from = await x();
      await phone.touch('down', button.x, button.y);
      await within(5, 'the page holding ▶', holds);
      await framesPass(phone, 4);
      await phone.touch('up');
      await framesPass(phone, 2);
      const held = await x();
      await framesPass(phone, 10);
      const [moved, still] = [held - from, (await x()) === held];
      tried = `${from} to ${held}${still ? ', and stays' : ', and goes on'}`;
      return moved >= 27 && held < 620 - 155 && still && `${from} to ${held}, and stays`;
    });
    console.log(`holding ▶ for 4 frames: paddle x ${moves}`);
  }
  await clean(phone, 'on the narrow screen');
  await phone.close();
});

// The page in Japanese, where the browser prefers it: its table of texts holds the same texts in
// both languages, and every line it shows, through to a run's end and a failure, is Japanese.
scenario('a browser that prefers Japanese gets the page in Japanese', async () => {
  const touch = !!engine.touch;
  const speaker = engine.language === 'browser'
    ? await launch({ touch: engine.touch === 'browser', lang: 'ja' }) : browser;
  const tab = await speaker.open({ width: 360, height: 640, scale: 3, touch, lang: 'ja' });
  await tab.goto(game.url);
  await reach(tab, 'ready');
  const page = await tab.evaluate(async () => ({
    manifest: (await (await fetch(document.querySelector('link[rel=manifest]').href)).json()),
    // Each language's keys, with what each holds: a text, or a function of so many values.
    tables: Object.entries(texts).map(([, table]) => Object.entries(table).map(([key, text]) =>
      `${key}: ${typeof text === 'function' ? `function of ${text.length}` : typeof text}`)
      .sort()),
    lang: document.documentElement.lang, prompt: document.getElementById('status').textContent,
    lines: [...document.querySelectorAll('#screen p, footer')].filter((line) =>
      line.checkVisibility()).map((line) => line.innerText),
    labels: [...document.querySelectorAll('[aria-label]')].map((key) =>
      key.getAttribute('aria-label')),
    description: document.querySelector('meta[name=description]').content,
    statuses: seen.statuses }));
  assert.deepEqual(page.tables[1], page.tables[0], 'the two languages\' tables differ');
  const ja = await tab.evaluate(() => ({
    move: texts.ja.move, prompt: texts.ja[touchFirst.matches ? 'tapToPlay' : 'pressToPlay'],
    loaded: texts.ja.loaded('[\\d.]+', '[\\d.]+'), description: texts.ja.description(site.version),
    labels: ['keys', 'left', 'quit', 'right'].map((key) => texts.ja[key]) }));
  assert.equal(page.lang, 'ja');
  assert.equal(page.manifest.lang, 'ja', 'the manifest linked is not the Japanese one');
  assert.equal(page.prompt, ja.prompt);
  // Every line shown in katakana, the controls first and the footer last.
  const katakana = (line) => /[ァ-ヺ]/.test(line);
  assert.ok(page.lines.every(katakana) && page.lines[0].includes(ja.move) &&
            page.lines.at(-1).startsWith('バージョン '), `${page.lines}`);
  assert.deepEqual(page.labels, ja.labels);
  assert.equal(page.description, ja.description);
  assert.ok(page.statuses.some((line) => new RegExp(`^${ja.loaded}$`).test(line)),
            `no Japanese progress: ${page.statuses}`);
  await keep(tab, 'web-ja-start');
  // A run to its end, and "Play again" in Japanese over its last picture.
  const stage = await centre(tab, '#stage');
  const quitKey = touch && await centre(tab, '#pad [data-key=q]');
  await firstFrame(tab, async () => {
    if (!touch) return press(tab, 'Enter');
    await tab.touch('down', stage.x, stage.y);
    return tab.touch('up');
  });
  if (touch) {
    await tab.touch('down', quitKey.x, quitKey.y);
    await reach(tab, 'ended', 10);
    await tab.touch('up');
  } else {
    await quit(tab);
  }
  const again = await tab.evaluate(() => document.getElementById('again').innerText);
  assert.ok(katakana(again) && again === await tab.evaluate(() => texts.ja.again), again);
  await keep(tab, 'web-ja-ended');
  // The game's own message, unchanged, inside the page's Japanese line.
  await tab.goto(`${game.url}?no-audio`);
  await reach(tab, 'ready');
  await press(tab, 'Enter');
  await reach(tab, 'failed', 10);
  assert.equal(await tab.evaluate(() => document.getElementById('status').textContent),
               await tab.evaluate(() => texts.ja.stopped('SDL_Init()に失敗')));
  await clean(tab, 'in Japanese');
  await tab.close();
  if (speaker !== browser) await speaker.close();
});

scenario('a 3840 x 2160 screen shows whole game pixels', { skip: !engine.touch }, async () => {
  const screen = await browser.open({ width: 1920, height: 1080, scale: 2 });
  await screen.goto(game.url);
  await reach(screen, 'ready');
  await firstFrame(screen, () => press(screen, 'Enter'));
  const fit = await fits(screen, 'a 3840 x 2160 screen');
  assert.equal(fit.width, 620, 'two device pixels a game pixel');
  console.log(`${fit.text}`);
  await keep(screen, 'web-3840x2160');
  await clean(screen, 'on the 4K screen');
  await screen.close();
});

scenario('without Web Audio SDL_Init fails, as on the desktop, and the page says so', async () => {
  const tab = await browser.open({});
  await tab.goto(`${game.url}?no-audio`);
  await reach(tab, 'ready');
  await press(tab, 'Enter');
  await reach(tab, 'failed', 10);
  const ended = await tab.evaluate(() => ({
    status: document.body.dataset.exitStatus, shown: document.getElementById('status').textContent,
    printed: seen.printed.filter((line) => !line.startsWith('warn')) }));
  assert.deepEqual(ended, { status: '-1', shown: 'The game stopped: SDL_Init()に失敗',
                            printed: ['log: SDL_Init()に失敗'] });
  await clean(tab, 'without Web Audio');
  await tab.close();
});

// The page fetches levels 2 to 7's tracks while level 1 plays. Served in the game's place, the
// game started at level 2 shows what a level start does when its track has not come: it waits
// for it, the page showing the fetch, and plays it once it has come; one that cannot come ends
// the run with the game's music failure, and "Play again" fetches it again.
scenario('a level start waits for its track, and one that cannot come ends the run', async () => {
  // A server each, so that neither finds the other's tracks kept by a service worker.
  const [late, lost] = [await serve(env.NORBATIKA_SITE, env.NORBATIKA_LATE),
                        await serve(env.NORBATIKA_SITE, env.NORBATIKA_LATE)];
  const tab = await browser.open({});
  const music = () => within(10, 'music', () => tab.evaluate(() => {
    const rms = Math.sqrt(seen.sum / Math.max(seen.samples, 1));
    return seen.blocks >= 5 && rms >= 0.02 && `rms ${rms.toFixed(3)} over ${seen.blocks} blocks`;
  }));
  const problems = [];
  const gather = async () => problems.push(...await tab.evaluate(() => seen.problems));
  const play = async (server, wanted) => {
    await tab.goto(server.url);
    await reach(tab, 'ready');
    await press(tab, 'Enter');
    await reach(tab, wanted, 10);
  };
  try {
    late.tracks = 'held';
    await play(late, 'fetching');
    const waiting = await tab.evaluate(() => ({
      frames: seen.frames.length, shown: document.getElementById('status').textContent,
      bar: document.getElementById('progress').checkVisibility() }));
    assert.equal(waiting.frames, 0, 'the level was played before its track had come');
    assert.match(waiting.shown, /^Fetching level 2's music: 0\.0 of 0\.\d MB$/);
    assert.ok(waiting.bar, 'no progress bar while fetching');
    late.release();
    await reach(tab, 'playing', 10);
    await framesPass(tab, 30);
    const heard = await music();
    await quit(tab);
    assert.equal(await tab.evaluate(() => document.body.dataset.exitStatus), '0');
    await gather();

    lost.tracks = 'lost';
    await play(lost, 'failed');
    const ended = await tab.evaluate(() => ({
      status: document.body.dataset.exitStatus, frames: seen.frames.length,
      shown: document.getElementById('status').textContent }));
    assert.deepEqual({ ...ended, shown: ended.shown.replace(/：.*/, '：') },
                     { status: '-1', frames: 0, shown: 'The game stopped: OGGファイルのエラー：' });
    lost.tracks = 'sent';
    await tab.evaluate(() => {
      Object.assign(seen, { frames: [], sum: 0, samples: 0, blocks: 0 });
    });
    const { x, y } = await centre(tab, '#again');
    await tab.click(x, y);
    await framesPass(tab, 30);
    console.log(`level 2 waited for its track (${waiting.shown}), then played, music ` +
                `${heard}; lost, it ended the run (${ended.shown}); "Play again" fetched it ` +
                `and played, music ${await music()}`);
    await quit(tab);
    await gather();
  } finally {
    await tab.close();
    late.close();
    lost.close();
  }
  // The lost track's failure, as the game printed it, is what this asks for.
  const others = problems.filter((line) => !/^console: the music of level 2: /.test(line));
  assert.deepEqual([...others, ...late.problems, ...lost.problems], [], 'problems');
});

// ---- A first visit over a phone's link: the game against the bare loop served the same way ----

// The mobile link Lighthouse models: 150 ms round trip, 1.6 Mbit/s down, shared by every
// request, the service worker's too. The key comes as soon as the page is there; the first
// frame waits for the program (with level 1's track) and nothing more. Once the first frame is
// there, the test lets the rest come at full speed (what comes after it is counted, not timed);
// the benchmark keeps the link to the end, to time the whole site.
const phoneLink = { roundTrip: 150, rate: 200000 };
async function firstVisit(program, { kept = false } = {}) {
  const server = await serve(env.NORBATIKA_SITE, program, phoneLink);
  const tab = await browser.open({});
  try {
    await tab.goto(server.url);
    await press(tab, 'Enter');
    const first = await within(120, 'first frame', () => tab.evaluate(() => seen.firstDrawAt));
    const visit = { first, bytes: server.bytes, files: { ...server.sent } };
    if (!bench) server.link = null;
    if (kept) {
      // Every file of the site kept for offline play, each of them sent once.
      let files = [];
      visit.kept = await within(120, () => `site kept for offline play (${files})`, async () => {
        files = await tab.evaluate(async () => {
          const names = await caches.keys();
          const cache = names.length && await caches.open(names[0]);
          return cache ? (await cache.keys()).map((request) => request.url.split('/').pop())
                       : [];
        });
        return files.length === 17 && files;
      });
      visit.keptAt = await tab.evaluate(() => performance.now());
      await quit(tab);
      visit.total = server.bytes;
      visit.answers = server.answers;
    }
    await clean(tab, 'on a first visit');
    return visit;
  } finally {
    await tab.close();
    server.close();
  }
}

test('a first visit over a phone\'s link plays as soon as the program is there', async () => {
  const mine = await firstVisit(join(env.NORBATIKA_SITE, 'norbatika.js'), { kept: true });
  const yardstick = await firstVisit(env.NORBATIKA_BARE);
  const mb = (bytes) => (bytes / 1e6).toFixed(3);
  const s = (ms) => (ms / 1000).toFixed(2);
  const files = Object.entries(mine.files).sort(([, a], [, b]) => b - a)
    .map(([name, bytes]) => `${name} ${bytes}`).join(', ');
  console.log(`first visit over ${phoneLink.roundTrip} ms, ${phoneLink.rate * 8 / 1e6} Mbit/s: ` +
              `first frame ${s(mine.first)} s after ${mb(mine.bytes)} MB, the bare loop ` +
              `${s(yardstick.first)} s after ${mb(yardstick.bytes)} MB; ${mb(mine.total)} MB in ` +
              `all once kept${bench ? `, ${s(mine.keptAt)} s in` : ''}; before the first frame: ` +
              files);
  if (bench) {
    keepFigures('visit', { game: { first: mine.first, bytes: mine.bytes, kept: mine.keptAt,
                                   total: mine.total },
                           bare: { first: yardstick.first, bytes: yardstick.bytes } });
    console.log([`${browser.version}, a first visit over the phone's link:`,
                 '| measure | game | bare loop | game / bare |', '|---|---:|---:|---:|',
                 `| first frame (s) | ${s(mine.first)} | ${s(yardstick.first)} | ` +
                 `${(mine.first / yardstick.first).toFixed(3)} |`,
                 `| bytes before the first frame | ${mine.bytes.toLocaleString('en')} | ` +
                 `${yardstick.bytes.toLocaleString('en')} | ` +
                 `${(mine.bytes / yardstick.bytes).toFixed(3)} |`,
                 `| the whole site kept (s) | ${s(mine.keptAt)} | | |`,
                 `| bytes in all | ${mine.total.toLocaleString('en')} | | |`].join('\n'));
  }
  for (const track of [2, 3, 4, 5, 6, 7]) {
    assert.ok(mine.kept.includes(`track-${track}.ogg`), `track ${track} not kept: ${mine.kept}`);
  }
  // What the page downloads itself and keeps, the program and the tracks, goes once in every
  // engine. So does every other file, but in WebKit's automation sessions, which keep no HTTP
  // cache to revalidate against: there the service worker downloads again what the page's HTML
  // loaded (the page, its script, style, font and icon, and the program's script: 89 kB).
  const big = /^(norbatika\.wasm|track-\d\.ogg)$/;
  const twice = Object.entries(mine.answers).filter(([name, count]) =>
    count > 1 && (big.test(name) || engine.workerRevalidates !== false));
  assert.deepEqual(twice, [], 'files sent twice');
  assert.ok(mine.bytes <= 1.1 * yardstick.bytes,
            `${mb(mine.bytes)} MB before the first frame, the bare loop ${mb(yardstick.bytes)} MB`);
});

// ---- The pace: the game against the bench's bare loop, in turns, in one tab ----

const sorted = (values) => [...values].sort((a, b) => a - b);
// A quantile as Python's statistics module takes it (exclusive method), as bench/compare.py does.
function quantile(values, q) {
  const s = sorted(values);
  const at = Math.min(Math.max((s.length + 1) * q - 1, 0), s.length - 1);
  const low = Math.floor(at);
  return s[low] + (at - low) * ((s[low + 1] ?? s[low]) - s[low]);
}
// The mean of the middle half: where the clock counts whole milliseconds, a median jumps.
function middleMean(values) {
  const s = sorted(values);
  const half = s.slice(Math.floor(s.length / 4), s.length - Math.floor(s.length / 4));
  return half.reduce((sum, value) => sum + value, 0) / half.length;
}

// One run from its start key: the 175 frames after the first 30 (the start-up's). Without a
// player the game loses its last ball some 400 frames in and its music stops; the music must
// still be heard at their end.
const timedFrames = 175;
async function timed(tab, server) {
  const sent = server.bytes;
  await tab.goto(`${server.url}?measure`);
  await reach(tab, 'ready');
  await press(tab, 'Enter');
  const from = await framesPass(tab, 30);
  const cpuFrom = cpuSeconds(browser.pid);
  await framesPass(tab, timedFrames);
  const cpu = cpuSeconds(browser.pid) - cpuFrom;
  const run = await tab.evaluate((start, count) => ({
    frames: seen.frames.slice(start, start + count + 1), counted: seen.frames.length - start,
    heardAt: seen.heardAt, toFirst: seen.firstDrawAt - seen.keyAt }), from, timedFrames);
  assert.ok(run.heardAt >= run.frames.at(-1) - 250, 'the music stopped while timing');
  const periods = run.frames.slice(1).map((at, i) => at - run.frames[i]);
  return { periods, period: middleMean(periods), cpu: (1000 * cpu) / run.counted,
           toFirst: run.toFirst, bytes: server.bytes - sent };
}

const runs = { game: [], bare: [] };
// What the runs of a program give: the frame periods pooled, the middle CPU and start, and the
// bytes of the cold load that warmed the browser up.
function figures(of, cold) {
  const periods = of.flatMap((run) => run.periods);
  return { median: quantile(periods, 0.5), p95: quantile(periods, 0.95),
           iqm: middleMean(periods), cpu: quantile(of.map((run) => run.cpu), 0.5),
           first: quantile(of.map((run) => run.toFirst), 0.5), bytes: cold.bytes };
}
function table(mine, yardstick, ratio) {
  const rows = [['frame period, median (ms)', 'median'], ['frame period, p95 (ms)', 'p95'],
                ['frame period, mean of the middle half (ms)', 'iqm'],
                ['CPU per frame (ms)', 'cpu'], ['start key to first frame (ms)', 'first'],
                ['bytes on a cold load', 'bytes']];
  // Linux's figures are the game's own run under Xvfb: no start key, no download.
  const desktop = { ...linux, first: undefined };
  const show = (value, digits) => (value === undefined ? '' : value.toLocaleString('en', {
    minimumFractionDigits: digits, maximumFractionDigits: digits }));
  return [`${browser.version}, ${runs.game.length} runs each of ${timedFrames} frames:`,
          '| measure | game | bare loop | game / bare | Linux game |', '|---|---:|---:|---:|---:|',
          ...rows.map(([label, key]) => {
            const digits = key === 'bytes' ? 0 : 2;
            const share = ratio[key] ?? mine[key] / yardstick[key];
            return `| ${label} | ${show(mine[key], digits)} | ${show(yardstick[key], digits)} | ` +
                   `${show(share, 3)} | ${show(desktop[key], 2)} |`;
          })].join('\n');
}

test('the game keeps the bare loop\'s pace and CPU', async () => {
  const tab = await browser.open({});
  // The first pair loads cold and warms the browser up; the pairs after it are timed, each
  // program first in turn. A run's CPU swings by a tenth with the browser's own chores and how
  // its frames fall, from load to load: so short pairs, each run set against its neighbour, and
  // the middle ratio counts. Sixteen for the figures; for the guards, three are enough.
  const cold = { game: await timed(tab, game), bare: await timed(tab, bare) };
  for (let round = 0; round < (bench ? 16 : 3); round += 1) {
    for (const name of round % 2 ? ['bare', 'game'] : ['game', 'bare']) {
      runs[name].push(await timed(tab, name === 'game' ? game : bare));
    }
  }
  await tab.close();
  const ratio = Object.fromEntries([['iqm', 'period'], ['cpu', 'cpu']].map(([key, field]) => [
    key, quantile(runs.game.map((run, i) => run[field] / runs.bare[i][field]), 0.5)]));
  const [mine, yardstick] = [figures(runs.game, cold.game), figures(runs.bare, cold.bare)];
  console.log(table(mine, yardstick, ratio));
  keepFigures('pace', { game: mine, bare: yardstick, ratio, linux: linux?.iqm });
  // Guards that no run's spread reaches and a real fault crosses: the CPU ratio has swung from
  // 0.97 to 1.04 between runs of sixteen pairs of the same build (a single pair's by a tenth),
  // and a second yield a frame cost WebKit 1.15 times the period and Chromium 1.08.
  for (const [key, what, most] of [['iqm', 'frame period', 1.1], ['cpu', 'CPU per frame', 1.25]]) {
    assert.ok(ratio[key] <= most,
              `the game's ${what} is ${ratio[key].toFixed(3)} times the bare loop's`);
  }
  if (!linux) return;
  // Linux draws in software under Xvfb, within its frames, where the browsers hand the drawing
  // on: frames shorter than Linux's are no fault, and in no engine is the game much slower.
  const [off, bareOff] = [mine.iqm / linux.iqm - 1, yardstick.iqm / linux.iqm - 1];
  const percent = (value) => `${(100 * value).toFixed(1)} %`;
  console.log(`against Linux: the game's frames ${percent(off)}, the bare loop's ` +
              percent(bareOff));
  assert.ok(off <= 0.1, `the game's frames are ${percent(off)} longer than Linux's`);
});

// The web test's server: the site's files as a static server sends them (gzip copies where the
// browser takes them, validators for revalidation), with the test's probe added to index.html and
// to what the service worker keeps. A program other than the site's can be served in its place
// (the bench's bare loop). It counts what it sends, and with the network "off" it drops every
// connection unanswered. The later levels' tracks can be held back until released (`tracks`
// 'held', then `release()`), or lost (`tracks` 'lost': their connections dropped). Over a slow
// `link` ({ roundTrip: ms, rate: bytes a second }), every answer waits out the round trip and
// their bytes share the one rate, in turn; a program without gzip copies is then gzipped as it
// is sent, so that any two programs go over the link alike. `sent` counts each file's bytes as
// they go out, and `answers` its full answers. `link` may be changed between answers (null: no
// link to wait for).
import { createHash } from 'node:crypto';
import { existsSync, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { gzipSync } from 'node:zlib';
import { basename, dirname, extname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript',
                '.css': 'text/css', '.wasm': 'application/wasm', '.png': 'image/png',
                '.webmanifest': 'application/manifest+json', '.ttf': 'font/ttf',
                '.ogg': 'audio/ogg' };

// serve(SITE, PROGRAM): PROGRAM is the path of a .js whose .wasm lies beside it, served as the
// site's norbatika.js and norbatika.wasm.
export async function serve(site, program = join(site, 'norbatika.js'), link = null) {
  const files = { 'probe.js': join(here, 'probe.js'), 'norbatika.js': program,
                  'norbatika.wasm': program.replace(/\.js$/, '.wasm') };
  const state = { up: true, bytes: 0, requests: 0, problems: [], tracks: 'sent', held: [],
                  sent: {}, answers: {}, link };
  state.release = () => {
    state.tracks = 'sent';
    for (const send of state.held.splice(0)) send();
  };
  const squeezable = (name) => state.link && /^norbatika\.(js|wasm)$/.test(name);
  const body = (name, gzip) => {
    const path = files[name] ?? join(site, name);
    if (gzip && !existsSync(`${path}.gz`)) return gzipSync(readFileSync(path), { level: 9 });
    let bytes = readFileSync(gzip ? `${path}.gz` : path);
    if (name === 'index.html') {
      bytes = Buffer.from(`${bytes}`.replace('</head>', '<script src="probe.js"></script></head>'));
    } else if (name === 'sw.js') {
      bytes = Buffer.from(`${bytes}`.replace('const files = [', "const files = ['probe.js', "));
    }
    return bytes;
  };
  const server = createServer((request, response) => {
    const path = new URL(request.url, 'http://127.0.0.1').pathname;
    const name = path === '/' ? 'index.html' : path.slice(1);
    const track = /^track-\d\.ogg$/.test(name);
    if (!state.up || (track && state.tracks === 'lost')) {
      request.socket.destroy();
      return;
    }
    if (track && state.tracks === 'held') {
      state.held.push(() => answer(request, response, name));
      return;
    }
    answer(request, response, name);
  });
  function answer(request, response, name) {
    const path = `/${name}`;
    const found = files[name] ?? join(site, name);
    if (!types[extname(name)] || name !== basename(name) || !existsSync(found)) {
      state.problems.push(`404 for ${path}`);
      response.writeHead(404).end();
      return;
    }
    const gzip = /\bgzip\b/.test(request.headers['accept-encoding'] ?? '') &&
                 (existsSync(`${found}.gz`) || squeezable(name));
    const bytes = body(name, gzip);
    const tag = `"${createHash('sha256').update(bytes).digest('hex').slice(0, 16)}"`;
    const headers = { 'Content-Type': types[extname(name)], 'Cache-Control': 'no-cache',
                      ETag: tag, Vary: 'Accept-Encoding',
                      ...(gzip ? { 'Content-Encoding': 'gzip' } : {}) };
    state.requests += 1;
    if (request.headers['if-none-match'] === tag) {
      response.writeHead(304, headers).end();
      return;
    }
    state.answers[name] = (state.answers[name] ?? 0) + 1;
    response.writeHead(200, { ...headers, 'Content-Length': bytes.length });
    send(response, name, bytes);
  }
  // The link is free again at `linkFree` (ms); each chunk takes its turn on it.
  let linkFree = 0;
  function send(response, name, bytes) {
    const count = (chunk) => {
      state.bytes += chunk.length;
      state.sent[name] = (state.sent[name] ?? 0) + chunk.length;
    };
    const { link } = state;
    if (!link) {
      count(bytes);
      response.end(bytes);
      return;
    }
    const from = Date.now() + link.roundTrip;
    const chunks = [];
    for (let at = 0; at < bytes.length || at === 0; at += 16384) {
      const chunk = bytes.subarray(at, at + 16384);
      linkFree = Math.max(linkFree, from) + (1000 * chunk.length) / link.rate;
      chunks.push([chunk, linkFree]);
    }
    // One chunk after another, each timed only once the one before is out: timers of their own
    // could fire out of order when the process is held up, sending a body garbled or cut short.
    const next = (index) => {
      const [chunk, due] = chunks[index];
      setTimeout(() => {
        if (response.destroyed) return;
        count(chunk);
        if (index === chunks.length - 1) {
          response.end(chunk);
        } else {
          response.write(chunk);
          next(index + 1);
        }
      }, Math.max(0, due - Date.now()));
    };
    next(0);
  }
  await new Promise((ready) => server.listen(0, '127.0.0.1', ready));
  state.url = `http://127.0.0.1:${server.address().port}/`;
  state.close = () => {
    server.closeAllConnections();
    server.close();
  };
  return state;
}

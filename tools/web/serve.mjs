// A static server for the built page on 127.0.0.1 (the smoke test and `./setup.sh web` use it).
//   node tools/web/serve.mjs [DIR] [PORT]
// Files whose names carry a content hash (name.0123abcd.ext) never change, so browsers keep
// them for a year without asking again; anything else (index.html) is asked after each time,
// and answered "not modified" while its ETag or date still holds. Bodies are gzipped for a
// browser that takes it: a precompressed FILE.gz beside the file when there is one, else made
// once per file version and kept.
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { createHash } from 'node:crypto';
import { gzipSync } from 'node:zlib';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { fileURLToPath } from 'node:url';

const types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.png': 'image/png',
  '.json': 'application/json', '.svg': 'image/svg+xml', '.ico': 'image/x-icon', '.css': 'text/css',
  '.ogg': 'audio/ogg', '.wav': 'audio/wav',
};
// Already compressed inside: gzip would only cost time.
const stored = new Set(['.png', '.ogg', '.ico']);

export const hashedName = /\.[0-9a-f]{8,}\.[a-z0-9]+$/;

// Raised when the port is taken, with the one line to tell the user.
export class PortInUse extends Error {}

export function serve(dir, port = 0) {
  const root = resolve(dir);
  // path -> { key, body, gz, etag, modified }, kept while the file's size and time hold.
  const cache = new Map();
  const load = async (file) => {
    const s = await stat(file);
    if (!s.isFile()) throw new Error('not a file');
    const key = `${s.size}:${s.mtimeMs}`;
    const hit = cache.get(file);
    if (hit && hit.key === key) return hit;
    const body = await readFile(file);
    const etag = `"${createHash('sha1').update(body).digest('base64url').slice(0, 20)}"`;
    const entry = { key, body, gz: null, etag, modified: new Date(Math.floor(s.mtimeMs / 1000) * 1000) };
    cache.set(file, entry);
    return entry;
  };
  const gzipped = async (file, entry) => {
    if (entry.gz) return entry.gz;
    try {
      const pre = await stat(`${file}.gz`);
      if (pre.isFile() && pre.mtimeMs >= Number(entry.key.split(':')[1])) entry.gz = await readFile(`${file}.gz`);
    } catch { /* none beside it */ }
    entry.gz ??= gzipSync(entry.body, { level: 9 });
    return entry.gz;
  };

  const server = createServer(async (req, res) => {
    let path;
    try {
      path = decodeURIComponent(new URL(req.url, 'http://127.0.0.1').pathname);
    } catch {
      res.writeHead(400).end();
      return;
    }
    if (path.endsWith('/')) path += 'index.html';
    // Only files under the folder: a "../" in the address goes nowhere.
    const file = normalize(join(root, path));
    if (file !== root && !file.startsWith(root + sep)) {
      res.writeHead(403).end();
      return;
    }
    let entry;
    try {
      entry = await load(file);
    } catch {
      res.writeHead(404).end('not found');
      return;
    }
    const ext = extname(file);
    const headers = {
      'Content-Type': types[ext] || 'application/octet-stream',
      'Cache-Control': hashedName.test(file) ? 'public, max-age=31536000, immutable' : 'no-cache',
      'Last-Modified': entry.modified.toUTCString(),
      Vary: 'Accept-Encoding',
    };
    const compress = !stored.has(ext) && /\bgzip\b/.test(req.headers['accept-encoding'] || '');
    // One ETag per body sent: the gzipped bytes are another version of the file.
    headers.ETag = compress ? `${entry.etag.slice(0, -1)}-gz"` : entry.etag;
    const match = req.headers['if-none-match'];
    const since = Date.parse(req.headers['if-modified-since'] || '');
    const fresh = match !== undefined
      ? match.split(',').some((t) => t.trim().replace(/^W\//, '') === headers.ETag || t.trim() === '*')
      : !Number.isNaN(since) && entry.modified.getTime() <= since;
    if (fresh) {
      res.writeHead(304, headers).end();
      return;
    }
    let body = entry.body;
    if (compress) {
      body = await gzipped(file, entry);
      headers['Content-Encoding'] = 'gzip';
    }
    headers['Content-Length'] = body.length;
    res.writeHead(200, headers);
    res.end(req.method === 'HEAD' ? undefined : body);
  });
  return new Promise((ok, fail) => {
    server.once('error', (e) => {
      fail(e.code === 'EADDRINUSE'
        ? new PortInUse(`port ${port} on 127.0.0.1 is in use: stop what holds it, or give another port`)
        : e);
    });
    server.listen(port, '127.0.0.1', () => ok(server));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const dir = process.argv[2] || 'build/web/site';
  try {
    const server = await serve(dir, Number(process.argv[3] || 8080));
    console.log(`shardrun: serving ${dir} at http://127.0.0.1:${server.address().port}/ (Ctrl+C stops)`);
  } catch (e) {
    console.error(`shardrun: ${e instanceof PortInUse ? e.message : `cannot serve ${dir}: ${e.message}`}`);
    process.exit(1);
  }
}

// The page server's caching, compression and start-up errors, against a small site of its own.
//   node --test tools/web/serve_test.mjs
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, writeFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { gunzipSync } from 'node:zlib';
import { serve } from './serve.mjs';

const site = mkdtempSync(join(tmpdir(), 'sr_serve_test_'));
const page = '<!doctype html><title>t</title>' + 'x'.repeat(4000);
const program = 'console.log(1);'.repeat(500);
writeFileSync(join(site, 'index.html'), page);
writeFileSync(join(site, 'shardrun.0123abcd.js'), program);
writeFileSync(join(site, 'picture.png'), Buffer.alloc(2000, 7));
let server;
let base;

before(async () => {
  server = await serve(site);
  base = `http://127.0.0.1:${server.address().port}`;
});
after(() => {
  server.close();
  rmSync(site, { recursive: true, force: true });
});

test('a file named by its content is kept for a year; the page is asked after each time', async () => {
  const cases = [
    ['/shardrun.0123abcd.js', 'public, max-age=31536000, immutable'],
    ['/', 'no-cache'],
    ['/picture.png', 'no-cache'],
  ];
  for (const [path, cacheControl] of cases) {
    const r = await fetch(base + path);
    assert.equal(r.status, 200, path);
    assert.equal(r.headers.get('cache-control'), cacheControl, path);
  }
});

test('a page the browser holds is answered "not modified" by its ETag or its date, and sent again once changed', async () => {
  const first = await fetch(`${base}/index.html`, { headers: { 'accept-encoding': 'identity' } });
  const etag = first.headers.get('etag');
  const modified = first.headers.get('last-modified');
  assert.ok(etag && modified);
  assert.equal(await first.text(), page);

  for (const headers of [{ 'if-none-match': etag }, { 'if-modified-since': modified }]) {
    const again = await fetch(`${base}/index.html`, { headers: { ...headers, 'accept-encoding': 'identity' } });
    assert.equal(again.status, 304, JSON.stringify(headers));
    assert.equal((await again.arrayBuffer()).byteLength, 0);
  }
  // An ETag that no longer matches wins over a date that still would.
  const stale = await fetch(`${base}/index.html`,
    { headers: { 'if-none-match': '"other"', 'if-modified-since': modified, 'accept-encoding': 'identity' } });
  assert.equal(stale.status, 200);
  await stale.arrayBuffer();

  writeFileSync(join(site, 'index.html'), `${page}changed`);
  const changed = await fetch(`${base}/index.html`, { headers: { 'if-none-match': etag, 'accept-encoding': 'identity' } });
  assert.equal(changed.status, 200);
  assert.notEqual(changed.headers.get('etag'), etag);
  assert.equal(await changed.text(), `${page}changed`);
  writeFileSync(join(site, 'index.html'), page);
});

test('text and programs are gzipped for a browser that takes it, pictures never', async () => {
  const raw = (path, encoding) => new Promise((ok, fail) => {
    // fetch() would unpack the body: read the bytes as sent.
    import('node:http').then(({ get }) => get(base + path, { headers: { 'accept-encoding': encoding } }, (r) => {
      const parts = [];
      r.on('data', (c) => parts.push(c));
      r.on('end', () => ok({ headers: r.headers, body: Buffer.concat(parts) }));
    }).on('error', fail));
  });
  const zipped = await raw('/shardrun.0123abcd.js', 'gzip, deflate, br');
  assert.equal(zipped.headers['content-encoding'], 'gzip');
  assert.ok(zipped.body.length < program.length / 10, `${zipped.body.length} bytes`);
  assert.equal(gunzipSync(zipped.body).toString(), program);

  const plain = await raw('/shardrun.0123abcd.js', 'identity');
  assert.equal(plain.headers['content-encoding'], undefined);
  assert.equal(plain.body.toString(), program);
  assert.notEqual(plain.headers.etag, zipped.headers.etag, 'each body has its own ETag');

  const picture = await raw('/picture.png', 'gzip');
  assert.equal(picture.headers['content-encoding'], undefined);
  assert.equal(picture.body.length, 2000);
});

test('nothing outside the folder is served', async () => {
  for (const path of ['/../serve_test.mjs', '/%2e%2e/%2e%2e/etc/passwd', '/missing.js']) {
    const r = await fetch(base + path);
    assert.ok(r.status === 403 || r.status === 404, `${path}: ${r.status}`);
    await r.arrayBuffer();
  }
});

test('a port in use is one line naming it, and exit status 1', () => {
  const port = server.address().port;
  const r = spawnSync(process.execPath, [fileURLToPath(new URL('./serve.mjs', import.meta.url)), site, String(port)],
    { encoding: 'utf8', timeout: 10000 });
  assert.equal(r.status, 1);
  assert.equal(r.stdout, '');
  assert.match(r.stderr, new RegExp(`^shardrun: port ${port} on 127\\.0\\.0\\.1 is in use[^\\n]*\\n$`));
});

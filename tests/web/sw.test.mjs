// The service worker's answer to a page request, run in a bare context with a cache store, a network and
// a clock of the test's own: the network's page when it answers in time, the build's kept page when it
// fails or is slow, the network's after all when nothing is kept, and no cache made on the way.
//   node --test tests/web/
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';
import vm from 'node:vm';

const SOURCE = readFileSync(new URL('../../app/web/sw.js', import.meta.url), 'utf8');
const BUILD = { id: 'b1', page: 'gatewalker.html', files: { 'gatewalker.html': 'aaaa' } };
const CACHE = `gatewalker-${BUILD.id}`;
const ORIGIN = 'http://game.test';
const KEPT_URL = `${ORIGIN}/gatewalker.html?v=aaaa`;

/// Cache storage as browsers keep it: `open` makes a cache of that name when there is none.
class FakeCaches {
  constructor(names) {
    this.stores = new Map(names.map((n) => [n, new Map()]));
  }
  async open(name) {
    if (!this.stores.has(name)) this.stores.set(name, new Map());
    const store = this.stores.get(name);
    return { match: async (url) => store.get(new URL(url, ORIGIN).href)?.clone(), put: async (url, r) => void store.set(new URL(url, ORIGIN).href, r) };
  }
  async match(url, { cacheName } = {}) {
    const key = new URL(url, ORIGIN).href;
    for (const [name, store] of this.stores) if ((!cacheName || name === cacheName) && store.has(key)) return store.get(key).clone();
    return undefined;
  }
  async keys() {
    return [...this.stores.keys()];
  }
}

/// The worker loaded with `caches`; its network answers with whatever `network` settles to, and its clock
/// runs only when `tick` says so.
function worker(caches) {
  const handlers = {};
  const timers = [];
  let network;
  const context = {
    self: {
      location: { origin: ORIGIN },
      registration: { scope: `${ORIGIN}/` },
      addEventListener: (type, handler) => (handlers[type] = handler),
      skipWaiting: async () => {},
      clients: { claim: async () => {} },
    },
    caches,
    fetch: () => network.promise,
    setTimeout: (fn) => timers.push(fn),
    clearTimeout: () => {},
    URL,
    Response,
    crypto,
    console,
  };
  vm.runInNewContext(SOURCE.replace(/\/\*GW_BUILD\*\/.*?\/\*GW_BUILD_END\*\//s, `/*GW_BUILD*/${JSON.stringify(BUILD)}/*GW_BUILD_END*/`), context);
  return {
    /// A navigation to the page; the network's answer is settled by the caller through the returned handle.
    request() {
      let settle;
      network = { promise: new Promise((resolve, reject) => (settle = { resolve, reject })) };
      let answer;
      handlers.fetch({ request: { url: `${ORIGIN}/gatewalker.html`, method: 'GET', mode: 'navigate' }, respondWith: (p) => (answer = Promise.resolve(p)) });
      return { answer, network: settle };
    },
    tick: () => timers.splice(0).forEach((fn) => fn()),
  };
}

const page = (text, status = 200) => new Response(text, { status });
const settleTurns = () => new Promise((resolve) => setImmediate(resolve));

test('a page request answers from the network, the kept page or the network after all, and makes no cache', async (t) => {
  const cases = [
    // name, the build's cache still there, what the network does, the text the page gets (null: fails)
    { name: 'network in time', kept: true, net: 'ok', want: 'network' },
    { name: 'network down, page kept', kept: true, net: 'fail', want: 'kept' },
    { name: 'network slow, page kept', kept: true, net: 'slow', want: 'kept' },
    { name: 'network error page, page kept', kept: true, net: 'status 500', want: 'kept' },
    { name: 'network slow, cache removed by a newer build', kept: false, net: 'slow', want: 'network' },
    { name: 'network slow then down, cache removed', kept: false, net: 'slow then fail', want: null },
    { name: 'network down, cache removed', kept: false, net: 'fail', want: null },
    { name: 'network error page, cache removed', kept: false, net: 'status 500', want: 'error page' },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const caches = new FakeCaches(c.kept ? [CACHE, 'gatewalker-b2'] : ['gatewalker-b2']);
      if (c.kept) caches.stores.get(CACHE).set(KEPT_URL, page('kept'));
      const before = await caches.keys();
      const w = worker(caches);
      const { answer, network } = w.request();
      if (c.net === 'ok') network.resolve(page('network'));
      if (c.net === 'fail') network.reject(new TypeError('Failed to fetch'));
      if (c.net === 'status 500') network.resolve(page('error page', 500));
      if (c.net.startsWith('slow')) {
        await settleTurns();
        w.tick();
        await settleTurns();
        if (c.net === 'slow') network.resolve(page('network'));
        else network.reject(new TypeError('Failed to fetch'));
      }
      const text = await answer.then((r) => r.text(), () => null);
      assert.equal(text, c.want);
      assert.deepEqual(await caches.keys(), before, 'a page request made or removed a cache');
    });
  }
});

// The game's page as the test sees it: the page's probe (scene, frame, rectangles of interface objects,
// positions of objects), touches where a player's fingers would go, and waits on what the game reports.
// Waits are on conditions with a time limit, never fixed sleeps: SwiftShader's frame rate varies a lot.

export class TestFailure extends Error {}

const PROBE = (query) => window.Module.ccall('gw_probe', 'string', ['string'], [query]);

export class GamePage {
  /// `deadline`: performance-clock time by which the whole run must be over; every wait stops there.
  constructor(page, cdp, { deadline, log }) {
    this.page = page;
    this.cdp = cdp;
    this.deadline = deadline;
    this.log = log;
    this.fatal = null; // set by the page's listeners when the game can no longer get anywhere
    this.touches = new Map(); // finger id -> {x, y}, in CSS pixels
  }

  /// Marks the run as failed from an event the page sends (an abort, an uncaught error, a missing file).
  fail(reason) {
    this.fatal ??= reason;
  }

  remaining(timeoutMs) {
    return Math.max(1, Math.min(timeoutMs, this.deadline - performance.now()));
  }

  async probe(query) {
    this.throwIfFatal();
    return this.page.evaluate(PROBE, query);
  }

  async probeJson(query) {
    const text = await this.probe(query);
    return text === '' ? null : JSON.parse(text);
  }

  async frame() {
    return Number(await this.probe('frame'));
  }

  throwIfFatal() {
    if (this.fatal) throw new TestFailure(this.fatal);
  }

  /// Waits until `predicate(arg)`, run in the page once a frame, is truthy; returns its value. The wait
  /// stops early when the game stopped or the page reported a fatal error.
  async until(what, predicate, arg, timeoutMs) {
    const timeout = this.remaining(timeoutMs);
    const started = performance.now();
    const check = `(() => {
        const M = window.Module;
        if (M && M.gwEnded) throw new Error('the game stopped: ' + M.gwEnded);
        if (!M || M.gwReady !== true) return false;
        const probe = ${PROBE.toString()};
        return (${predicate.toString()})(probe, ${JSON.stringify(arg ?? null)});
      })()`;
    let poll;
    const fatal = new Promise((_, reject) => {
      poll = setInterval(() => this.fatal && reject(new TestFailure(this.fatal)), 100);
    });
    try {
      const waiting = this.page.waitForFunction(check, null, { timeout, polling: 'raf' });
      waiting.catch(() => {}); // when the fatal report wins, this one ends with the page
      const handle = await Promise.race([waiting, fatal]);
      return await handle.jsonValue();
    } catch (error) {
      if (error instanceof TestFailure) throw error;
      if (this.fatal) throw new TestFailure(this.fatal);
      const waited = ((performance.now() - started) / 1000).toFixed(1);
      if (/Timeout/i.test(error.message)) throw new TestFailure(`${what}: not seen within ${waited} s`);
      throw new TestFailure(`${what}: ${error.message.split('\n')[0]}`);
    } finally {
      clearInterval(poll);
    }
  }

  async untilScene(name, timeoutMs) {
    await this.until(`scene "${name}"`, (probe, want) => probe('scene') === want, name, timeoutMs);
  }

  /// Waits until the game has drawn `count` more frames.
  async frames(count, timeoutMs = 30000) {
    const target = (await this.frame()) + count;
    await this.until(`frame ${target}`, (probe, t) => Number(probe('frame')) >= t, target, timeoutMs);
  }

  /// The object's screen rectangle in CSS pixels of the page, or null when it is not active.
  async rect(path) {
    const r = await this.probeJson(`rect:${path}`);
    if (!r) return null;
    const box = await this.page.locator('#canvas').boundingBox();
    return { x: box.x + r.x * box.width, y: box.y + r.y * box.height, w: r.w * box.width, h: r.h * box.height };
  }

  async centreOf(path) {
    const r = await this.rect(path);
    if (!r) throw new TestFailure(`"${path}" is not on the screen`);
    return { x: r.x + r.w / 2, y: r.y + r.h / 2 };
  }

  async position(path) {
    return this.probeJson(`position:${path}`);
  }

  /// A tap at the centre of an interface object, as a finger would.
  async tap(path) {
    const { x, y } = await this.centreOf(path);
    this.log(`tap ${path} at ${x.toFixed(0)},${y.toFixed(0)}`);
    await this.page.touchscreen.tap(x, y);
  }

  // Fingers that stay down: touchscreen.tap cannot hold, so these go through the DevTools protocol.
  // Each event lists every finger still on the screen, as the protocol wants.
  async touch(type) {
    const touchPoints = [...this.touches].map(([id, p]) => ({ id, x: p.x, y: p.y, radiusX: 4, radiusY: 4, force: 1 }));
    await this.cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
  }

  async fingerDown(id, x, y) {
    this.touches.set(id, { x, y });
    await this.touch('touchStart');
  }

  async fingerMove(id, x, y) {
    this.touches.set(id, { x, y });
    await this.touch('touchMove');
  }

  async fingerUp(id) {
    this.touches.delete(id);
    await this.touch('touchEnd');
  }

  /// Starts recording, once every animation frame, the frame number, the page clock and the answers to
  /// `queries`; `stopSampling` returns the records.
  async startSampling(queries) {
    await this.page.evaluate(
      ({ queries, probeText }) => {
        const probe = eval(probeText);
        const samples = [];
        window.gwSampler = { samples, on: true };
        // The page clock at the call: an animation frame's own time stamp is when its frame was due.
        const tick = () => {
          const t = performance.now();
          if (!window.gwSampler.on) return;
          samples.push({ t, frame: Number(probe('frame')), values: queries.map(probe) });
          requestAnimationFrame(tick);
        };
        requestAnimationFrame(tick);
      },
      { queries, probeText: PROBE.toString() },
    );
  }

  async stopSampling() {
    return this.page.evaluate(() => {
      window.gwSampler.on = false;
      return window.gwSampler.samples;
    });
  }
}

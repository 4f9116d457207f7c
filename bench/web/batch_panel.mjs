// The page's figures, by hand: points per second of the batch panel in headless chromium
// against mapconv-batch -j 1 natively on the same file, the longest the page's main
// thread went without a frame meanwhile, and the page's load time and transfer size.
//   node bench/web/batch_panel.mjs [POINTS [FORMAT]]     (after scripts/build-web and a native build)
// MAPCONV_WEB_DIR and MAPCONV_NATIVE_DIR as for web/tests; POINTS defaults to 10^6.
import { execFileSync } from "node:child_process";
import path from "node:path";
import { fileURLToPath } from "node:url";

const here = path.dirname(fileURLToPath(import.meta.url));
const support = await import(path.join(here, "../../web/tests/support.mjs"));
const { launchBrowser, nativeDir, scratchFile, startServer } = support;

const points = Number(process.argv[2] || 1e6);
const format = process.argv[3] || "csv";  // row, csv or jsonl
// The same splitmix-style sequence every run: latitudes and longitudes of every kind.
let state = 0x9e3779b97f4a7c15n;
function next() {
  state = (state + 0x9e3779b97f4a7c15n) & 0xffffffffffffffffn;
  let z = state;
  z = ((z ^ (z >> 30n)) * 0xbf58476d1ce4e5b9n) & 0xffffffffffffffffn;
  z = ((z ^ (z >> 27n)) * 0x94d049bb133111ebn) & 0xffffffffffffffffn;
  return Number((z ^ (z >> 31n)) >> 11n) / 2 ** 53;
}
const lines = [];
for (let i = 0; i < points; ++i) {
  lines.push(`${(next() * 168 - 84).toFixed(4)} ${(next() * 360 - 180).toFixed(4)} P${i}`);
}
const file = scratchFile("bench-points.txt", lines.join("\n") + "\n");
const bytes = lines.reduce((n, l) => n + l.length + 1, 0);

const t0 = process.hrtime.bigint();
execFileSync(path.join(nativeDir, "mapconv-batch"), ["-j", "1", "-f", "degrees", "-o", format, file],
             { stdio: ["ignore", "ignore", "ignore"], maxBuffer: 1 << 30 });
const nativeSeconds = Number(process.hrtime.bigint() - t0) / 1e9;

const server = await startServer();
const browser = await launchBrowser();
const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
const cdp = await page.context().newCDPSession(page);
await cdp.send("Network.enable");
await cdp.send("Network.setCacheDisabled", { cacheDisabled: true });
let transferred = 0;
cdp.on("Network.loadingFinished", (e) => { transferred += e.encodedDataLength; });
const loadStart = Date.now();
await page.goto(server.url);
await page.waitForFunction(() => window.mapconvPage.state === "waiting");
const loadMs = Date.now() - loadStart;
const transferAtMenu = transferred;

await page.setInputFiles("#batch-file", file);
await page.selectOption("#batch-form-kind", "1");
await page.selectOption("#batch-format", String(["row", "csv", "jsonl"].indexOf(format)));
// The longest gap between two frames of the page while the worker converts.
await page.evaluate(() => {
  window.longestFrameGap = 0;
  let last = performance.now();
  const tick = (now) => {
    window.longestFrameGap = Math.max(window.longestFrameGap, now - last);
    last = now;
    if (window.mapconvBatch.state !== "done") requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
});
await page.click("#batch-run");
await page.waitForFunction(() => window.mapconvBatch.state === "done", null, { timeout: 600000 });
const result = await page.evaluate(() => ({ ...window.mapconvBatch, gap: window.longestFrameGap }));
await browser.close();
server.stop();

const rate = (n, s) => Math.round(n / s).toLocaleString("en");
console.log(`points: ${points.toLocaleString("en")} (${(bytes / 1e6).toFixed(1)} MB), -f degrees -o ${format}`);
console.log(`native mapconv-batch -j 1: ${nativeSeconds.toFixed(2)} s, ${rate(points, nativeSeconds)} points/s`);
console.log(`batch panel, worker's run: ${result.seconds.toFixed(2)} s, ${rate(points, result.seconds)} points/s`);
console.log(`batch panel, click to download link: ${(result.elapsed / 1000).toFixed(2)} s, ` +
            `${rate(points, result.elapsed / 1000)} points/s`);
console.log(`longest main-thread frame gap meanwhile: ${result.gap.toFixed(0)} ms`);
console.log(`page load to the menu waiting for a key: ${loadMs} ms, ${(transferAtMenu / 1024).toFixed(0)} KiB transferred`);

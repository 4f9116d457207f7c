// Takes the README's pictures of the page (docs/screens/web-*.png) in headless chromium:
// the menu, and F2 with four points converted beside the batch panel after a file with
// a rejected line. Run by tools/screens/regenerate-web.
import path from "node:path";
import { fileURLToPath } from "node:url";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
const { launchBrowser, openPage, scratchFile, settle, startServer, typeKeys } =
  await import(path.join(root, "web/tests/support.mjs"));
const out = (name) => path.join(root, "docs/screens", name);

const server = await startServer();
const browser = await launchBrowser();
const page = await openPage(browser, server.url);
await page.setViewportSize({ width: 1280, height: 640 });
await page.evaluate(() => window.dispatchEvent(new Event("resize")));
// The cursor as drawn, not wherever its blink happens to be.
await page.screenshot({ path: out("web-menu.png"), animations: "disabled" });

await typeKeys(page, ["F2"]);
for (const [latitude, longitude] of [["45.5", "75.5"], ["40", "105"], ["-33.9", "-18.4"], ["52", "-1"]]) {
  await typeKeys(page, [latitude + "\n", longitude + "\n"]);
}
const points = scratchFile("points.txt", "# benchmarks\n45.5 75.5 BM-1\n-33.9,-18.4,BM-2\n91 0 BM-3\n");
await page.setInputFiles("#batch-file", points);
await page.selectOption("#batch-format", "1");
await page.click("#batch-run");
await page.waitForFunction(() => window.mapconvBatch.state === "done");
await page.focus("#screen");
await settle(page);
await page.screenshot({ path: out("web-f2-and-batch.png"), animations: "disabled" });
await browser.close();
server.stop();

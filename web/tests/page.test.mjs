// The page in Debian's chromium against the native program of the same run: the same
// cells and colours, the same rows for typed replies and reply files, the same batch
// output bytes.
import assert from "node:assert/strict";
import path from "node:path";
import { after, before, describe, test } from "node:test";
import {
  launchBrowser, nativeBatch, nativeScreen, openPage, pageCells, pageRows, scratchFile,
  settle, startServer, typeKeys,
} from "./support.mjs";

const palette = ["#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa", "#aa5500", "#aaaaaa",
                 "#555555", "#5555ff", "#55ff55", "#55ffff", "#ff5555", "#ff55ff", "#ffff55", "#ffffff"];
const rgb = (hex) => `rgb(${parseInt(hex.slice(1, 3), 16)}, ${parseInt(hex.slice(3, 5), 16)}, ${parseInt(hex.slice(5, 7), 16)})`;

// How a cell of this attribute must look: the PC's colours, or a monochrome adapter's
// normal, intense, underlined, reverse and invisible.
function expectedLook(attribute, monochrome) {
  if (!monochrome) {
    return { color: rgb(palette[attribute & 15]), background: rgb(palette[(attribute >> 4) & 7]), underline: false };
  }
  const fg = attribute & 7, bg = (attribute >> 4) & 7;
  const ink = rgb(attribute & 8 ? "#ffffff" : "#aaaaaa");
  if (fg === 0 && bg === 0) return { color: rgb("#000000"), background: rgb("#000000"), underline: false, invisible: true };
  if (fg === 0 && bg === 7) return { color: rgb("#000000"), background: ink, underline: false };
  return { color: ink, background: rgb("#000000"), underline: fg === 1 && bg === 0 };
}

function assertSameScreen(cells, native, monochrome) {
  assert.equal(cells.length, native.cells.length, "rows");
  for (let r = 0; r < native.cells.length; ++r) {
    const glyphs = [...native.text[r]];
    assert.equal(cells[r].length, 80, `row ${r} cells`);
    for (let c = 0; c < 80; ++c) {
      const look = expectedLook(native.cells[r][c][1], monochrome);
      const where = `row ${r} column ${c} attribute ${native.cells[r][c][1]}`;
      assert.equal(cells[r][c].ch, look.invisible ? " " : glyphs[c], where);
      assert.equal(cells[r][c].color, look.color, where);
      assert.equal(cells[r][c].background, look.background, where);
      assert.equal(cells[r][c].underline, look.underline, where);
    }
  }
}

let server, browser;
before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});
after(async () => {
  await browser?.close();
  server?.stop();
});

// The page's address carries the switches, as the environment does in a terminal.
const menus = [
  { name: "colours", query: "", native: [], monochrome: false },
  { name: "monochrome looks", query: "?monochrome", native: ["--monochrome"], monochrome: true },
  { name: "colour attributes on a monochrome screen (TRQPRG)", query: "?monochrome&TRQPRG",
    native: ["--monochrome", "--env", "TRQPRG="], monochrome: true },
];
describe("the menu", () => {
  for (const menu of menus) {
    test(`cells and ${menu.name} are the headless screen's`, async () => {
      const page = await openPage(browser, server.url + menu.query);
      const native = nativeScreen(menu.native);
      const monochrome = menu.monochrome;
      assertSameScreen(await pageCells(page), native, monochrome);
      assert.deepEqual(await page.evaluate(() => window.mapconvPage.cursor), native.cursor);
      if (!monochrome) {
        // Selected and copied, the screen is its 25 rows of text.
        const copied = await page.evaluate(() => {
          const range = document.createRange();
          range.selectNodeContents(document.getElementById("screen"));
          getSelection().removeAllRanges();
          getSelection().addRange(range);
          return getSelection().toString();
        });
        assert.equal(copied, native.text.join("\n") + "\n");
      }
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }
});

// Typed as at the dialogues' prompts; the row is the screen's newest (row 5, columns 6
// to 73), which must be mapconv-batch's row for the same line.
const forms = [
  { key: "F1", batch: "utm", outOfRange: "62\n", end: "999\n",
    points: ["13 4427547.5 500000", "18 5038400.5 460935.4375", "61 5000000 600000", "1 -1e30 5"] },
  { key: "F2", batch: "degrees", outOfRange: "91\n", end: "999\n",
    points: ["45.5 75.5", "-33.9 -18.4", "0.5 179", "84 -177", "1.5+1 -"],
    // The line editor's keys: Esc and Ctrl-U clear the reply, Backspace takes one back.
    edited: { "45.5 75.5": ["9\x1b45.57\b\n", "1\x1575.5\n"] } },
  { key: "F3", batch: "minutes", outOfRange: "91 0\n", end: "999 0\n",
    points: ["45 30 75 30", "-33 -54 -18 -24", "45 59.96 75 0.04", "16#2D 30 75 30"] },
];

function repliesOf(form, line) {
  const v = line.split(" ");
  return form.batch === "minutes" ? [`${v[0]} ${v[1]}\n`, `${v[2]} ${v[3]}\n`] : v.map((x) => x + "\n");
}

test("typed replies give mapconv-batch's rows; out of range rings and asks again", async () => {
  const page = await openPage(browser, server.url);
  const menu = nativeScreen([]);
  for (const form of forms) {
    const file = scratchFile(`${form.batch}.txt`, form.points.join("\n") + "\n");
    const batchRows = nativeBatch(["-f", form.batch], file).out.toString().split("\n");
    await typeKeys(page, [form.key]);

    const before = await pageRows(page);
    const bells = await page.evaluate(() => window.mapconvPage.bells);
    await typeKeys(page, [form.outOfRange]);
    assert.equal(await page.evaluate(() => window.mapconvPage.bells), bells + 1, form.key);
    assert.deepEqual(await pageRows(page), before, `${form.key}: asked again on a screen as it was`);

    for (const [i, line] of form.points.entries()) {
      await typeKeys(page, form.edited?.[line] ?? repliesOf(form, line));
      const rows = await pageRows(page);
      assert.equal(rows[5].slice(6, 74), batchRows[i], `${form.key} ${line}`);
    }
    await typeKeys(page, [form.end]);
    assert.deepEqual(await pageRows(page), menu.text, "back at the menu");
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

// Every way a run ends: the last screen stays, the error report is in the page, no key
// acts after it, and the browser's F5 never reloads the page meanwhile.
const endings = [
  { name: "an unreadable reply: the run's error report", keys: ["F2", "45.5\n", "4x.5\n"], status: 1 },
  { name: "Ctrl-C in a reply, as SIGINT", keys: ["F3", "45 30\n", "7\x03"], status: 130 },
  { name: "F4 at the menu", keys: ["F4"], status: 0 },
  { name: "F5 at the menu, a key the menu does not know", keys: ["F5"], status: 0 },
];
for (const ending of endings) {
  test(`the screen stops as the program does: ${ending.name}`, async () => {
    const page = await openPage(browser, server.url);
    await page.evaluate(() => { window.notReloaded = true; });
    await typeKeys(page, ending.keys);
    const native = nativeScreen(ending.keys);
    assert.equal(native.status, ending.status);
    assert.equal(await page.evaluate(() => window.mapconvPage.status), native.status);
    assert.equal(await page.textContent("#stderr"), native.stderr);
    assert.equal(await page.isVisible("#stderr"), native.stderr !== "");
    assertSameScreen(await pageCells(page), native, false);
    const stopped = await pageRows(page);
    await page.keyboard.press("F1");
    await page.keyboard.type("13\n");
    await page.keyboard.press("F5");
    assert.deepEqual(await pageRows(page), stopped, "no key acts after the end");
    assert.equal(await page.evaluate(() => window.notReloaded), true);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}

// Dropped or pasted on the screen, a reply file is standard input for a new run.
const handOvers = {
  drop: (text) => {
    const data = new DataTransfer();
    data.items.add(new File([text], "replies.txt", { type: "text/plain" }));
    document.getElementById("frame").dispatchEvent(new DragEvent("drop", { dataTransfer: data, bubbles: true }));
  },
  paste: (text) => {
    const data = new DataTransfer();
    data.setData("text/plain", text);
    document.getElementById("screen").dispatchEvent(new ClipboardEvent("paste", { clipboardData: data, bubbles: true }));
  },
};
for (const [how, handOver] of Object.entries(handOvers)) {
  test(`a ${how === "drop" ? "dropped" : "pasted"} reply file is standard input: the same 17 rows as mapconv < FILE`, async () => {
    const points = [];
    for (let i = 0; i < 21; ++i) points.push(`${(i * 4.25 - 40).toFixed(2)}\n${(i * 7.5 - 80).toFixed(1)}\n`);
    const replies = points.join("") + "91\n12,5\n";  // out of range, then a point on one line
    const file = scratchFile("replies.txt", replies);
    const native = nativeScreen(["--input", file, "F2"]);
    assert.equal(native.bells, 1);

    const page = await openPage(browser, server.url);
    await page.evaluate(handOver, replies);
    await page.waitForFunction(() => window.mapconvPage.run === 2 && window.mapconvPage.state === "waiting");
    await typeKeys(page, ["F2"]);  // the keys still work: the menu's key comes from them
    await page.waitForFunction(() => window.mapconvPage.state === "ended");
    assertSameScreen(await pageCells(page), native, false);
    assert.equal(await page.evaluate(() => window.mapconvPage.bells), native.bells);
    assert.equal(await page.textContent("#stderr"), native.stderr);
    assert.equal(await page.evaluate(() => window.mapconvPage.status), native.status);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
}

test("the batch panel writes mapconv-batch's bytes and lists its rejected lines", async () => {
  const lines = ["# survey, 1988", "45.5 75.5 BM-1", "-33.9,-18.4,BM-2", "91 0 BM-3", "4x.5 75 bad",
                 "0.5 179 \"quoted, field\"", "", "84 -177\r", "45", "1e-50 3 tiny", "60 -1e10", "-45 -3e38"];
  const file = scratchFile("points.txt", lines.join("\n") + "\n");
  const page = await openPage(browser, server.url);
  await page.setInputFiles("#batch-file", file);
  // Each format; the file copied into the worker, and read in place as a large one is.
  for (const [format, value, inPlaceAbove] of [["csv", "1", 1 << 28], ["csv", "1", 0], ["row", "0", 0], ["jsonl", "2", 1 << 28]]) {
    await page.evaluate((size) => { window.mapconvBatchInPlaceAbove = size; }, inPlaceAbove);
    const native = nativeBatch(["-f", "degrees", "-o", format], file);
    await page.selectOption("#batch-form-kind", "1");
    await page.selectOption("#batch-format", value);
    await page.click("#batch-run");
    await page.waitForFunction(() => window.mapconvBatch.state === "done");
    const bytes = await page.evaluate(async () =>
      Array.from(new Uint8Array(await (await fetch(window.mapconvBatch.url)).arrayBuffer())));
    assert.deepEqual(Buffer.from(bytes), native.out, format);
    assert.equal(await page.evaluate(() => window.mapconvBatch.status), native.status);

    const reported = native.err.split("\n").filter((l) => l.startsWith("points.txt:"))
      .map((l) => { const m = /^points\.txt:(\d+): (.*)$/.exec(l); return [m[1], m[2]]; });
    assert.ok(reported.length >= 3);
    const listed = await page.$$eval("#batch-rejected tbody tr", (rows) =>
      rows.map((r) => [r.cells[0].textContent, r.cells[1].textContent]));
    assert.deepEqual(listed, reported, format);
    const summary = native.err.trim().split("\n").at(-1);
    assert.equal(await page.textContent("#batch-summary"), summary);
  }
  assert.deepEqual(page.errors, []);
  await page.close();
});

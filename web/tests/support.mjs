// What the page's tests share: the static server (python3 -m http.server, as a user
// would serve build/web), Debian's chromium through playwright-core, the native tools
// of the same run (the headless screen dump, mapconv-batch), and readers of the page.
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../..");
export const webDir = process.env.MAPCONV_WEB_DIR || path.join(root, "build/web");
export const nativeDir = process.env.MAPCONV_NATIVE_DIR || path.join(root, "build/test");
const scratch = mkdtempSync(path.join(tmpdir(), "mapconv-web-"));

export function scratchFile(name, text) {
  const file = path.join(scratch, name);
  writeFileSync(file, text);
  return file;
}

export async function startServer() {
  const server = spawn("python3", ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", webDir],
                       { stdio: ["ignore", "pipe", "pipe"] });
  const port = await new Promise((resolve, reject) => {
    let seen = "";
    server.stdout.on("data", (chunk) => {
      seen += chunk;
      const m = /port (\d+)/.exec(seen);
      if (m) resolve(Number(m[1]));
    });
    server.on("exit", (code) => reject(new Error("http.server exited " + code)));
  });
  return { url: `http://127.0.0.1:${port}/`, stop: () => server.kill() };
}

export async function launchBrowser() {
  const args = process.getuid && process.getuid() === 0 ? ["--no-sandbox"] : [];
  return chromium.launch({ executablePath: process.env.CHROMIUM || "/usr/bin/chromium", args });
}

// The headless machine's screen after these keys (and reply file), from the native build.
export function nativeScreen(args) {
  return JSON.parse(execFileSync(path.join(nativeDir, "tests/web/screen_dump"), args, { encoding: "utf8" }));
}

// mapconv-batch of the native build on a file: its standard output as bytes, its
// messages, and its status.
export function nativeBatch(args, file) {
  try {
    const out = execFileSync(path.join(nativeDir, "mapconv-batch"), [...args, path.basename(file)],
                             { cwd: path.dirname(file), stdio: ["ignore", "pipe", "pipe"] });
    return { out, err: "", status: 0 };
  } catch (e) {
    if (typeof e.status !== "number") throw e;
    return { out: e.stdout, err: e.stderr.toString(), status: e.status };
  }
}

// A fresh page with the program waiting at the menu.
export async function openPage(browser, url) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  page.errors = [];
  page.on("pageerror", (e) => page.errors.push(e.message));
  await page.goto(url);
  await settle(page);
  await page.focus("#screen");
  return page;
}

// Until the program has taken every key sent and waits for the next, or has ended.
export async function settle(page) {
  await page.waitForFunction(() => {
    const p = window.mapconvPage;
    return p.state === "ended" || (p.state === "waiting" && p.keysTaken === p.keysSent);
  });
}

// Keys as a person types them: F-keys by name, text character by character; "\b",
// "\x1b", "\x03" and "\x15" as Backspace, Esc, Ctrl-C and Ctrl-U.
export async function typeKeys(page, keys) {
  const named = { "\n": "Enter", "\b": "Backspace", "\x1b": "Escape", "\x03": "Control+c", "\x15": "Control+u" };
  for (const key of keys) {
    if (/^F\d+$/.test(key)) await page.keyboard.press(key);
    else for (const ch of key) await page.keyboard.press(named[ch] || ch);
  }
  await settle(page);
}

// Every cell as drawn: its character, and the computed colours and decoration of its run.
export async function pageCells(page) {
  return page.evaluate(() => [...document.querySelectorAll("#screen .row")].map((row) => {
    const cells = [];
    for (const span of row.children) {
      const style = getComputedStyle(span);
      for (const ch of span.textContent) {
        cells.push({ ch, color: style.color, background: style.backgroundColor,
                     underline: style.textDecorationLine.includes("underline") });
      }
    }
    return cells;
  }));
}

export async function pageRows(page) {
  return page.evaluate(() => [...document.querySelectorAll("#screen .row")].map((r) => r.textContent));
}

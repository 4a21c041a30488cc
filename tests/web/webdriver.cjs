// A plain W3C WebDriver client over node's fetch, for the browser that
// puppeteer cannot drive: WebKitGTK's MiniBrowser, through WebKitWebDriver
// (webkit.test.cjs). Only the commands the page's tests use: a session,
// navigation, scripts, input actions and a screenshot. Every command is
// bounded in time and names what it was for when it fails.
'use strict';

// Sends one command to the driver at `base` and resolves to its value.
async function command(base, method, route, body, ms = 30000) {
  const what = `WebDriver ${method} ${route}`;
  let answer;
  try {
    const response = await fetch(base + route, {
      method,
      headers: body ? { 'Content-Type': 'application/json; charset=utf-8' } : {},
      body: body && JSON.stringify(body),
      signal: AbortSignal.timeout(ms),
    });
    answer = await response.json();
  } catch (error) {
    throw new Error(`${what}: ${error.name === 'TimeoutError' ? `no answer in ${ms} ms`
      : error.message}`);
  }
  if (answer.value?.error)
    throw new Error(`${what}: ${answer.value.error}: ${answer.value.message}`);
  return answer.value;
}

// Waits until the driver at `base` takes a new session, for at most `ms`.
async function ready(base, ms = 20000) {
  const end = Date.now() + ms;
  let last;
  while (Date.now() < end) {
    try {
      const status = await command(base, 'GET', '/status', undefined, 2000);
      if (status.ready)
        return;
      last = status.message;
    } catch (error) {
      last = error.message;
    }
    await new Promise(resolve => setTimeout(resolve, 100));
  }
  throw new Error(`the WebDriver server at ${base} is not ready after ${ms} ms: ${last}`);
}

// A new session with `capabilities` (the W3C alwaysMatch object); its
// commands as functions.
async function openSession(base, capabilities, ms = 60000) {
  const { sessionId } = await command(base, 'POST', '/session',
    { capabilities: { alwaysMatch: capabilities } }, ms);
  const session = (method, route, body, ms) =>
    command(base, method, `/session/${sessionId}${route}`, body, ms);
  return {
    navigate: url => session('POST', '/url', { url }),
    refresh: () => session('POST', '/refresh', {}),
    // Runs fn(arg) in the page; a promise it returns is awaited there.
    evaluate: (fn, arg) => session('POST', '/execute/sync',
      { script: `return (${fn}).apply(null, arguments);`, args: [arg] }),
    // One input source's actions (a 'key' or a 'pointer' sequence), then
    // everything let go.
    actions: async source => {
      await session('POST', '/actions', { actions: [source] });
      await session('DELETE', '/actions');
    },
    screenshot: async () => Buffer.from(await session('GET', '/screenshot'), 'base64'),
    close: () => session('DELETE', '', undefined, 10000),
  };
}

module.exports = { ready, openSession };

import type { AddressInfo } from "node:net";
import { createDevServer, type DevServerOptions } from "./app.ts";

// A development server on a free loopback port, for one test.
export async function startDevServer(options: DevServerOptions = {}) {
  const dev = createDevServer(options);
  await new Promise<void>((resolve) => dev.server.listen(0, "127.0.0.1", resolve));
  const base = `http://127.0.0.1:${(dev.server.address() as AddressInfo).port}`;
  return {
    ...dev,
    base,
    close: () =>
      new Promise<void>((resolve) => {
        dev.server.close(() => resolve());
        dev.server.closeAllConnections();
      }),
  };
}

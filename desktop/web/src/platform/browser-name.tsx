import { createContext, useContext, useEffect, useState, type ReactNode } from "react";
import type { Platform } from "./bridge";

// The default browser's name for the main window's pages, asked once; null while unknown or when there is none.
const BrowserName = createContext<string | null>(null);

export function BrowserNameProvider({ platform, children }: { platform: Platform; children: ReactNode }) {
  const [name, setName] = useState<string | null>(null);
  useEffect(() => {
    let current = true;
    void platform.browser.name().then((answer) => current && setName(answer));
    return () => {
      current = false;
    };
  }, [platform]);
  return <BrowserName.Provider value={name}>{children}</BrowserName.Provider>;
}

export function useBrowserName(): string | null {
  return useContext(BrowserName);
}

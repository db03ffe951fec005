import { createContext, useContext, useEffect, useState, type ReactNode } from "react";
import type { Platform } from "../../platform/bridge";
import { logFailure } from "../../platform/page-log";
import { Icon } from "./icon";

// Where the main window has no frame of the window manager (its full-bleed look on Linux), its title strips draw
// the window's buttons at their right end, as Linux desktops place them: Maximize, then Close. Close hides the
// window, as the frame's own does; pages have no way to minimise a window, so there is no Minimize.
const WindowPlatform = createContext<Platform | null>(null);

export function WindowControlsProvider({ platform, children }: { platform: Platform; children: ReactNode }) {
  return <WindowPlatform.Provider value={platform}>{children}</WindowPlatform.Provider>;
}

// Whether the strips draw the buttons (other systems draw their own over the page).
export function useWindowControlsShown(): boolean {
  return useContext(WindowPlatform)?.os === "linux";
}

export function WindowControls({ maximize = true }: { maximize?: boolean }) {
  const platform = useContext(WindowPlatform);
  const shown = platform?.os === "linux";
  const [maximized, setMaximized] = useState(false);
  useEffect(() => {
    if (!platform || !shown || !maximize) return;
    const read = () => void platform.mainWindow.isMaximized().then(setMaximized, logFailure("read whether the main window is maximized"));
    read();
    window.addEventListener("resize", read);
    return () => window.removeEventListener("resize", read);
  }, [platform, shown, maximize]);
  if (!platform || !shown) return null;
  return (
    <div className="flex shrink-0 items-center gap-2.5 ps-1">
      {maximize && (
        <button
          type="button"
          aria-label={maximized ? "Restore" : "Maximize"}
          title={maximized ? "Restore" : "Maximize"}
          className={button}
          onClick={() => void platform.mainWindow.toggleMaximize().catch(logFailure("maximize or restore the main window"))}
        >
          <Icon name={maximized ? "square.on.square" : "square"} size={12} />
        </button>
      )}
      <button type="button" aria-label="Close" title="Close" className={button} onClick={() => void platform.mainWindow.hide().catch(logFailure("hide the main window"))}>
        <Icon name="xmark" size={12} />
      </button>
    </div>
  );
}

// Round buttons tinted with the strip's own text colour, so they suit light and dark screens alike.
const button =
  "grid size-6 place-items-center rounded-full bg-[color-mix(in_srgb,currentColor_9%,transparent)] hover:bg-[color-mix(in_srgb,currentColor_16%,transparent)] active:bg-[color-mix(in_srgb,currentColor_24%,transparent)] focus-visible:outline-2 focus-visible:outline-sky-600";

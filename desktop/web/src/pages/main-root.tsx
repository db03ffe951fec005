import { useEffect, useState } from "react";
import type { ApiClient } from "../api/client";
import type { ClassRecord } from "../api/records";
import type { Platform } from "../platform/bridge";
import type { Session } from "../platform/sign-in";
import { Badge } from "../ui/badge";
import { ClassMark } from "../ui/subject-marks";
import { SettingsEcho, useDeviceSettings } from "./settings-echo";

interface MainRootProps {
  platform: Platform;
  api: ApiClient;
  autoRecordSeconds: number | null;
}

type Classes = { state: "loading" } | { state: "ready"; classes: ClassRecord[] } | { state: "failed"; reason: string };

// The main window until its screens exist: who is signed in, the classes the service knows, the device settings.
export function MainRoot({ platform, api, autoRecordSeconds }: MainRootProps) {
  const settings = useDeviceSettings(platform);
  const [session, setSession] = useState<Session | null>(null);
  const [classes, setClasses] = useState<Classes>({ state: "loading" });

  useEffect(() => {
    void platform.auth.restore().then(setSession);
    api.listClasses().then(
      ({ classes }) => setClasses({ state: "ready", classes }),
      (failure: unknown) => setClasses({ state: "failed", reason: String(failure) }),
    );
    // The window starts hidden; show it once the page has something to draw.
    platform.mainWindow.show().catch(() => undefined);
  }, [platform, api]);

  const toggleNotchTime = () => {
    if (settings) void platform.settings.write({ notchTime: !settings.notchTime });
  };

  return (
    <main className="flex h-full flex-col gap-4 bg-white p-6 font-sans text-neutral-900">
      <header className="flex items-center gap-3">
        <h1 className="text-xl font-semibold">Tarvik</h1>
        <Badge tone="informative">{session ? `signed in as ${session.userId}` : "not signed in"}</Badge>
        {autoRecordSeconds !== null && <Badge tone="caution">test recording: {autoRecordSeconds} s</Badge>}
      </header>
      <section aria-label="Classes">
        <h2 className="font-medium">Classes</h2>
        {classes.state === "loading" && <p>Loading classes…</p>}
        {classes.state === "failed" && <p role="alert">Could not load classes: {classes.reason}</p>}
        {classes.state === "ready" && (
          <ul data-testid="class-list">
            {classes.classes.map((record) => (
              <li key={record.id} className="flex items-center gap-2">
                <ClassMark symbol={record.symbol} color={record.color} size={20} />
                {record.name}
              </li>
            ))}
          </ul>
        )}
      </section>
      <section aria-label="Device settings">
        <h2 className="font-medium">Device settings</h2>
        <SettingsEcho settings={settings} />
        <button type="button" className="mt-2 rounded border px-2 py-1" onClick={toggleNotchTime} disabled={!settings}>
          Switch the time in the notch
        </button>
      </section>
    </main>
  );
}

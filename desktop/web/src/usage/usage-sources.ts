import { z } from "zod";
import type { ApiClient } from "@tarvik/api/client";
import { serverMessageSchema } from "../lecture/messages";
import type { Platform, UsageEvent } from "../platform/bridge";
import type { Unsubscribe } from "../platform/events";
import type { UsageLog } from "./usage-log";

const MESSAGE_TYPES = new Set(serverMessageSchema.options.map((option) => option.shape.type.value as string));
const at = z.iso.datetime({ offset: true });
const ms = z.number().int().min(0).max(14_400_000);
// The events the mascot window relays; anything else is dropped.
const relayedEvent = z.discriminatedUnion("event", [
  z.object({ event: z.literal("notch_open"), view: z.string().min(1).max(40), by: z.enum(["app", "student"]), ms, at }),
  z.object({ event: z.literal("ui_action"), action: z.string().min(1).max(40), from: z.literal("notch"), at }),
]);

const APP_VERSION = /^(dev|\d+\.\d+\.\d+(-[0-9A-Za-z.-]+)?)$/;
export const reportedVersion = (version: string | null | undefined) => (version && version.length <= 32 && APP_VERSION.test(version) ? version : "dev");

// Feeds the main window's usage log: consent from the device settings, events relayed by the mascot window, session
// messages the native side refused, and the window's focus and visibility as reasons to send.
export function connectUsageLog(log: UsageLog, platform: Platform, onEnded: (callback: () => void) => Unsubscribe): Unsubscribe {
  void platform.settings.read().then(
    (settings) => log.share(settings.usageStats),
    () => undefined,
  );
  const stops = [
    platform.settings.onChanged((settings) => log.share(settings.usageStats)),
    platform.usage.onRelayed((event) => {
      const checked = relayedEvent.safeParse(event);
      if (checked.success) log.add(checked.data as UsageEvent);
    }),
    platform.capture.onRejected((type) =>
      log.add({ event: "message_rejected", message: typeof type === "string" && MESSAGE_TYPES.has(type) ? type : "unknown", at: new Date().toISOString() }),
    ),
    platform.mainWindow.onPresence((presence) => {
      log.setPresence(presence);
      void log.send(!presence.visible ? "hidden" : presence.focused ? "added" : "left");
    }),
    onEnded(() => void log.lectureEnded()),
  ];
  return () => stops.forEach((stop) => stop());
}

export const usagePoster = (api: ApiClient, os: Platform["os"], version: () => string | null) => (events: UsageEvent[]) =>
  api.sendUsage({ app_version: reportedVersion(version()), os, events });

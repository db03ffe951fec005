import clsx from "clsx";
import { appById, type AppId } from "./apps";

// A plain lettered tile per outside app (not the makers' logos), or a generic spark when none is chosen.
const TONE: Record<AppId, string> = {
  chatgpt: "bg-emerald-600",
  claude: "bg-orange-600",
  gemini: "bg-indigo-500",
  grok: "bg-stone-800",
};

export function AppMark({ app, size = 20, className }: { app: AppId | null; size?: number; className?: string }) {
  const style = { width: size, height: size, fontSize: Math.round(size * 0.5) };
  if (app === null) {
    return (
      <span aria-hidden style={style} className={clsx("grid shrink-0 place-items-center rounded-md bg-sky-600 font-semibold text-white", className)}>
        ✦
      </span>
    );
  }
  return (
    <span aria-hidden style={style} className={clsx("grid shrink-0 place-items-center rounded-md font-semibold text-white", TONE[app], className)}>
      {appById(app).name.slice(0, 1)}
    </span>
  );
}

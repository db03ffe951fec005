import { useEffect, useState } from "react";
import { everyInterval, type Clock } from "../logic/clock";

// The page clock's time, read again every `every_ms`, for minutes and countdowns.
export function useNow(clock: Clock, every_ms = 1000): number {
  const [now, setNow] = useState(() => clock.now());
  useEffect(() => everyInterval(clock, every_ms, () => setNow(clock.now())), [clock, every_ms]);
  return now;
}

create or replace procedure [Name][Parameters] is
  -- [OSUSER], [Date] [Time]
begin
  [mouse position]null;
end [Name];

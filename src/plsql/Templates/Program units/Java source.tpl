create or replace and compile java source named [Name] as
// [OSUSER], [Date] [Time]
public class [Class]
{
  [mouse position]
}
